/*
 * Loads scene files and creates their entities through the entity manager. Tick carries out the
 * current frame's scene and exit messages. Scene files come from the XML cache, and each Entity
 * element is created either from an entity file or by name. Messages are handled in the order they
 * arrive, so a ResetScene followed by a LoadScene in the same tick empties the world before the
 * new entities arrive.
 */
#include "game/SceneManager.h"

#include <string>

#include "log/DebugLog.h"
#include "data/MessageQueue.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "entities/EntityManager.h"
#include "game/LevelManager.h"

bool CSceneManager::LoadScene(std::string_view name) {
    CDebugLog::GetInstance().WriteLevel(2, "Load scene: %.*s.", static_cast<int>(name.size()), name.data());
    const enXml* root = XmlCache::GetInstance().Get(GetModuleFolder() + "Scenes\\" + std::string(name));
    // The cache yields null when the file cannot be loaded; only this case returns false.
    if (!root)
        return false;
    const enXml* entities = nullptr;
    // Only the first AllEntities child is used; any later ones are ignored.
    for (const enXml* child = root->GetFirstChild(); child && !entities; child = child->GetNextSibling())
        if (child->GetName() == "AllEntities")
            entities = child;
    if (!entities) {
        CDebugLog::GetInstance().WriteLevel(
            3, "Warning: Scene %.*s does not contain entities -- tag AllEntities not found.",
            static_cast<int>(name.size()), name.data());
        return true;
    }
    enEntityManager& manager = enEntityManager::GetInstance();
    const std::string entitiesFolder = GetModuleFolder() + "Entities\\";
    std::string value;
    // FileName takes precedence over Name; an Entity element with neither, and any child that is
    // not an Entity, is skipped.
    for (const enXml* child = entities->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->NameIs("Entity"))
            continue;
        // Failures are logged by the entity manager and do not stop the scene.
        if (child->GetStringAttribute("FileName", value))
            (void)manager.CreateEntityFromFile(entitiesFolder + value);
        else if (child->GetStringAttribute("Name", value))
            (void)manager.CreateEntityByName(value);
    }
    return true;
}

void CSceneManager::ResetScene() {
    CDebugLog::GetInstance().WriteLevel(2, "Reset scene.");
    enEntityManager::GetInstance().DeleteAllEntities();
    // Pending eggs belong to the level, not to the entity world, so they are cleared separately.
    CLevelManager::GetInstance().ResetEggs();
}

void CSceneManager::Tick() {
    for (const tMessage& message : CMessagesBroker::GetInstance().GetCurrentMessages()) {
        switch (message.type) {
        case eMessageType::ResetScene:
            ResetScene();
            break;
        case eMessageType::LoadScene:
            // A LoadScene message with no arguments is ignored, and a failed load is not reported
            // here beyond LoadScene's own log.
            if (!message.arguments.empty())
                LoadScene(message.arguments);
            break;
        case eMessageType::ExitApplication:
            if (m_exitHandler)
                m_exitHandler();
            break;
        default:
            break;
        }
    }
}
