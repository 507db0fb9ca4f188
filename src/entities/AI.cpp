/*
 * Defines the default lifetime, which counts ticks and kills its entity, and the default physics,
 * which copies the trajectory matrix into the local one.
 */
#include "entities/AI.h"

#include "core/Tick.h"
#include "data/Xml.h"
#include "entities/Entity.h"

CAIDefaultLifeTime::CAIDefaultLifeTime(const enXml& node) : C_AI(node) {
    float timeToLive = -1.0f;
    // A missing or negative value keeps the lifetime endless; seconds convert to ticks by
    // truncation.
    if (node.GetFloatAttribute("fTimeToLive", timeToLive) && timeToLive >= 0.0f)
        ticksToLive = static_cast<int32_t>(timeToLive * static_cast<float>(kTicksPerSecond));
}

void CAIDefaultLifeTime::Tick() {
    if (ticksToLive < 0)
        return;
    ++ticksLived;
    // ">=" so that a lifetime of 0 ticks ends in the first tick.
    if (ticksLived >= ticksToLive && entity)
        entity->Kill();
}

void CAIDefaultPhysics::Tick() {
    if (entity)
        entity->localMatrix = entity->trajectoryMatrix;
}
