#include "entities/AIFactory.h"

#include "app/DebugLog.h"
#include "data/Xml.h"
#include "entities/AI.h"
#include "entities/Entity.h"
#include "entities/behaviours/Lifetime.h"
#include "entities/behaviours/Movement.h"
#include "entities/behaviours/NoPhysics.h"
#include "entities/behaviours/Rotation.h"
#include "entities/behaviours/TextureAnimation.h"
#include "entities/behaviours/TransformBehaviours.h"
// The table names every behaviour class of the game, whatever subsystem holds it; this file is
// the one place that sees them all.
#include "input/AIMouse.h"

#include <iterator>

namespace {

// Tried in this order; the first exact match builds the behaviour. Classes are added in their
// family's place in the order.
const tAIFactoryEntry kFactoryTable[] = {
    {"CAIIdentityMatrix", &CreateAI<CAIIdentityMatrix>},
    {"CAITilt", &CreateAI<CAITilt>},
    {"CAIMoveY", &CreateAI<CAIMoveY>},
    {"CAIMoveZ", &CreateAI<CAIMoveZ>},
    {"CAIMoveByVector", &CreateAI<CAIMoveByVector>},
    {"CAIMoveSinX", &CreateAI<CAIMoveSinX>},
    {"CAIMoveWithParent", &CreateAI<CAIMoveWithParent>},
    {"CAIRandomMoveRotate", &CreateAI<CAIRandomMoveRotate>},
    {"CAILimitMovementField", &CreateAI<CAILimitMovementField>},
    {"CAIReturnToGround", &CreateAI<CAIReturnToGround>},
    {"CAIRotateX", &CreateAI<CAIRotateX>},
    {"CAIRotateY", &CreateAI<CAIRotateY>},
    {"CAIRotateZ", &CreateAI<CAIRotateZ>},
    {"CAIRotateAroundAxis", &CreateAI<CAIRotateAroundAxis>},
    {"CAIScale", &CreateAI<CAIScale>},
    {"CAIVolumePingPong", &CreateAI<CAIVolumePingPong>},
    {"CAIBillBoard", &CreateAI<CAIBillBoard>},
    {"CAIPosition", &CreateAI<CAIPosition>},
    {"CAITextureMove", &CreateAI<CAITextureMove>},
    {"CAIAnimateTextureCoordinates", &CreateAI<CAIAnimateTextureCoordinates>},
    {"CAINoPhysics", &CreateAI<CAINoPhysics>},
    {"CAIDefaultPhysics", &CreateAI<CAIDefaultPhysics>},
    {"CAIDefaultLifeTime", &CreateAI<CAIDefaultLifeTime>},
    {"CAIDefaultEnemyLifeTime", &CreateAI<CAIDefaultEnemyLifeTime>},
    {"CAIEnemyLifeTime", &CreateAI<CAIEnemyLifeTime>},
    {"CAIDetonatorLifeTime", &CreateAI<CAIDetonatorLifeTime>},
    {"CAIExplosivePartLifeTime", &CreateAI<CAIExplosivePartLifeTime>},
    {"CAISingleTickLifeTime", &CreateAI<CAISingleTickLifeTime>},
    {"CAIPickUpLifeTime", &CreateAI<CAIPickUpLifeTime>},
    {"CAINFSLifeTime", &CreateAI<CAINFSLifeTime>},
    {"CAIMoveByCircle", &CreateAI<CAIMoveByCircle>},
    {"CAIMouse", &CreateAI<CAIMouse>},
    {"CAIMouseAbs", &CreateAI<CAIMouseAbs>},
};

} // namespace

std::unique_ptr<C_AI> CreateAIFromXml(const enXml& node, CEntity* owner) {
    std::string name;
    if (!node.GetStringAttribute("Name", name) || name.empty())
        return nullptr;
    for (const tAIFactoryEntry& entry : kFactoryTable) {
        if (name != entry.name)
            continue;
        std::unique_ptr<C_AI> ai = entry.create(node);
        ai->SetEntity(owner);
        return ai;
    }
    if (owner)
        CDebugLog::GetInstance().Write(
            "Failed to create AI by name: \"%s\" -- unregistered class name (for the entity \"%s\").", name.c_str(),
            owner->Name.c_str());
    else
        CDebugLog::GetInstance().Write("Failed to create AI by name: \"%s\" -- unregistered class name.",
                                       name.c_str());
    return nullptr;
}

int GetAIFactorySize() noexcept {
    return static_cast<int>(std::size(kFactoryTable));
}

const tAIFactoryEntry& GetAIFactoryEntry(int index) noexcept {
    return kFactoryTable[index];
}
