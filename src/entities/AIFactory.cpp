/*
 * Builds a behaviour by a linear, exact search of the registered table for the node's Name, then
 * attaches the owner.
 */
#include "entities/AIFactory.h"

#include "data/Xml.h"
#include "entities/AI.h"
#include "entities/Entity.h"
#include "log/DebugLog.h"

std::unique_ptr<C_AI> CreateAIFromXml(const enXml& node, CEntity* owner) {
    std::string name;
    if (!node.GetStringAttribute("Name", name) || name.empty())
        return nullptr;
    for (int i = 0; i < GetAIFactorySize(); ++i) {
        const tAIFactoryEntry& entry = GetAIFactoryEntry(i);
        if (name != entry.name)
            continue;
        // Creators run with no owner set, so the owner is assigned only after construction.
        std::unique_ptr<C_AI> ai = entry.create(node);
        ai->SetEntity(owner);
        return ai;
    }
    // The entity's name is added to the log line only when an owner was given.
    if (owner)
        CDebugLog::GetInstance().Write(
            "Failed to create AI by name: \"%s\" -- unregistered class name (for the entity \"%s\").", name.c_str(),
            owner->Name.c_str());
    else
        CDebugLog::GetInstance().Write("Failed to create AI by name: \"%s\" -- unregistered class name.",
                                       name.c_str());
    return nullptr;
}
