/*
 * Each tick, copies the ship entity's local translation into the broker; nothing happens without
 * an entity.
 */
#include "game/ZevezodozBrokerInfo.h"

#include "data/Broker.h"
#include "data/Xml.h"
#include "entities/Entity.h"

void CAIUpdateZevezodozBrokerInfo::Tick() {
    if (entity)
        GetBroker().FindNode("Zevezodoz\\Placement", true)->SetVector3SubParameter(
            "p3Position", entity->localMatrix.GetTranslation());
}
