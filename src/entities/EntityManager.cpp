/*
 * Keeps the entity catalogue read from AllEntities.xml, builds entities from their XML files and
 * runs their life cycle. Entities enter newEntities through RegisterNewEntity. Tick moves them
 * into activeEntities (and into hitEntities when they have hit groups), ticks the roots, deletes
 * killed ones once SetEntityKilled has flagged a death, refreshes world boxes and passes the lists
 * to the hit manager. Rendering sorts activeEntities in place, 3D before 2D, so RenderWorld draws
 * the leading 3D run and RenderScreen draws the 2D tail from the saved index. Type boxes are
 * computed on first request from model geometry and SubEntityList includes, with an include stack
 * that refuses rings.
 */
#include "entities/EntityManager.h"

#include <algorithm>
#include <cmath>

#include "core/Hash.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/GameSeam.h"
#include "entities/HitManager.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/TransformBehaviours.h"
#include "log/DebugLog.h"

namespace {

// A box counts as valid only when its minimum does not exceed its maximum on every axis; a single
// point (vMin equal to vMax) passes, and a box inverted on any axis fails.
bool IsBoxValid(const Box3& box) {
    return box.vMin.x <= box.vMax.x && box.vMin.y <= box.vMax.y && box.vMin.z <= box.vMax.z;
}

bool Contains(const std::vector<CEntity*>& list, const CEntity* entity) {
    return std::find(list.begin(), list.end(), entity) != list.end();
}

// Erases only the first match and reports whether one was found; UnregisterEntity uses that result
// to decide whether to search the next list.
bool Remove(std::vector<CEntity*>& list, const CEntity* entity) {
    auto it = std::find(list.begin(), list.end(), entity);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Render order: 3D before 2D; 2D by decreasing z; 3D opaque before 3D blended; opaque near to
// far along the view, blended far to near.
bool DrawsBefore(const CEntity* a, const CEntity* b) {
    // Returns true only when a strictly comes first, so equal entities compare false both ways and
    // the stable merge in SortForRendering keeps their order. Example: for two opaque 3D entities
    // with keys 2 and 5, the one keyed 2 draws first; for two blended ones, the one keyed 5 does.
    if (a->sortIs2D != b->sortIs2D)
        return b->sortIs2D;
    if (a->sortIs2D)
        return a->sortKey > b->sortKey;
    if (a->sortUsesAlpha != b->sortUsesAlpha)
        return b->sortUsesAlpha;
    if (!a->sortUsesAlpha)
        return a->sortKey < b->sortKey;
    return a->sortKey > b->sortKey;
}

// The same file under any spelling of its path: the XML cache's key (full, case folded, the
// binary file's name) with "." and ".." resolved anywhere.
std::string IncludeKey(std::string_view path) {
    // Example: components a, b, .., c keep a and c and give the key "a\c\", with every part
    // followed by a backslash, so equal keys mean equal component lists.
    std::vector<std::string_view> kept;
    const std::string normalised = XmlCache::MakeKey(path);
    for (std::string_view part : SplitPathComponents(normalised)) {
        if (part == ".")
            continue;
        if (part == "..") {
            // A ".." never removes the first kept component, so a path cannot climb above its root
            // part.
            if (kept.size() > 1)
                kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string key;
    for (std::string_view part : kept) {
        key += part;
        key += '\\';
    }
    return key;
}

bool IsIncluding(const std::vector<std::string>& includers, const std::string& key) {
    return std::find(includers.begin(), includers.end(), key) != includers.end();
}

// Shared by RefuseRingInclude and the box computation, so both report a refused ring in the same
// words at level 1.
void LogRingInclude(std::string_view includer, std::string_view path) {
    CDebugLog::GetInstance().WriteLevel(
        1, "Entity Manager Warning: %.*s includes %.*s through SubEntityList, closing a ring -- skipped.",
        static_cast<int>(includer.size()), includer.data(), static_cast<int>(path.size()), path.data());
}

} // namespace

enEntityManager::enEntityManager() {
    LoadCatalogue();
}

enEntityManager::~enEntityManager() {
    // Each delete must take the entity out of activeEntities (the destructor goes through
    // UnregisterEntity), or front() would return the same pointer again; since one delete may also
    // remove other entities, the loop only ever re-reads the front.
    while (!activeEntities.empty())
        delete activeEntities.front();
    while (!newEntities.empty())
        delete newEntities.front();
}

void enEntityManager::LoadCatalogue() {
    // A missing AllEntities.xml leaves the catalogue empty without a warning; only a wrongly named
    // root is logged.
    const enXml* root = XmlCache::GetInstance().Get(GetModuleFolder() + "AllEntities.xml");
    if (!root)
        return;
    CDebugLog& log = CDebugLog::GetInstance();
    if (!root->NameIs("AllEntities")) {
        log.WriteLevel(1, "Warning: AllEntities.xml was not loaded -- root must be named\"AllEntities\".");
        return;
    }
    const std::string entitiesFolder = GetModuleFolder() + "Entities\\";
    for (const enXml* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->NameIs("Entity")) {
            log.WriteLevel(1, "Warning: AllEntities.xml\\AllEntities contains wrong tag: \"%s\".",
                           child->GetName().c_str());
            continue;
        }
        std::string name, fileName;
        if (!child->GetStringAttribute("Name", name)) {
            log.WriteLevel(1, "Warning: AllEntities.xml\\AllEntities\\Entity has no \"Name\" attribute.");
            continue;
        }
        if (!child->GetStringAttribute("FileName", fileName)) {
            log.WriteLevel(1, "Warning: AllEntities.xml\\AllEntities\\Entity has no \"FileName\" attribute.");
            continue;
        }
        // Names are compared by the hash of the lower-cased text first, then case-insensitively,
        // so "Tank" and "TANK" are the same type and only the first entry read is kept.
        const uint32_t hash = HashStringLower(name);
        const bool duplicate = std::any_of(registry.begin(), registry.end(), [&](const EntityRecord& r) {
            return r.hash == hash && EqualsNoCase(r.Name, name);
        });
        if (duplicate) {
            log.WriteLevel(
                2,
                "Warning: AllEntities.xml\\AllEntities\\Entity has duplicated \"Name\" attribute: %s -- "
                "skipping (using first one).",
                name.c_str());
            continue;
        }
        // The box starts as kEmptyBox; GetEntityBoxByName fills it in on first request.
        registry.push_back({name, entitiesFolder + fileName, kEmptyBox, hash});
    }
}

enEntityManager::EntityRecord* enEntityManager::FindRecord(std::string_view name) {
    // The hash check rejects most records cheaply before the case-insensitive string compare.
    const uint32_t hash = HashStringLower(name);
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->hash != hash || !EqualsNoCase(it->Name, name))
            continue;
        // Most recently used first: the few types spawned over and over are found at once.
        registry.splice(registry.begin(), registry, it);
        // std::list::splice relinks the node without copying it, so the returned pointer stays
        // valid when later lookups move other records to the front.
        return &registry.front();
    }
    return nullptr;
}

CEntity* enEntityManager::CreateEntityByName(std::string_view name) {
    const EntityRecord* record = FindRecord(name);
    if (!record) {
        CDebugLog::GetInstance().WriteLevel(1, "Entity Manager Warning: Can't create entity by name: %.*s",
                                            static_cast<int>(name.size()), name.data());
        return nullptr;
    }
    // The radius uses whatever box the record holds; until GetEntityBoxByName has run for this
    // name, that is still kEmptyBox.
    const Box3 box = record->box;
    CEntity* entity = CreateEntityFromFile(record->FileName);
    if (entity) {
        // The radius is the length of the corner built from the largest absolute extent on each
        // axis, so it encloses the box around the origin. Example: min (-1,-2,0) and max (3,1,4)
        // give 3, 2 and 4, and sqrt(29), about 5.39.
        const float bx = std::max(std::fabs(box.vMin.x), std::fabs(box.vMax.x));
        const float by = std::max(std::fabs(box.vMin.y), std::fabs(box.vMax.y));
        const float bz = std::max(std::fabs(box.vMin.z), std::fabs(box.vMax.z));
        entity->boundingRadius = std::sqrt(bx * bx + by * by + bz * bz);
    }
    return entity;
}

CEntity* enEntityManager::CreateEntityByNameAt(std::string_view name, const Matrix4& matrix, bool flatten) {
    CEntity* entity = CreateEntityByName(name);
    if (!entity)
        return nullptr;
    // The placement goes both to a CAIMatrix suffix behaviour and straight into localMatrix, so
    // localMatrix holds it from creation, not only once the behaviour has acted.
    const Matrix4 placement = flatten ? FlattenMatrix(matrix) : matrix;
    entity->AddSuffixAI(std::make_unique<CAIMatrix>(entity, placement));
    entity->localMatrix = placement;
    return entity;
}

Box3 enEntityManager::GetEntityBoxByName(std::string_view name) {
    EntityRecord* record = FindRecord(name);
    if (!record) {
        CDebugLog::GetInstance().WriteLevel(1, "Entity Manager Warning: Can't create entity by name: %.*s",
                                            static_cast<int>(name.size()), name.data());
        return kEmptyBox;
    }
    // A valid cached box is returned as is; otherwise the box is computed from the entity file and
    // its includes, starting from an empty include stack for this query.
    if (IsBoxValid(record->box))
        return record->box;
    std::vector<std::string> includers;
    Box3 box = ComputeEntityFileBox(record->FileName, includers);
    // An invalid result becomes a default Box3, and the result is stored in the record either way.
    if (!IsBoxValid(box))
        box = Box3{};
    record->box = box;
    return box;
}

// The geometry file of an entity file's model: the model file's "FileName", resolved against the
// model file. Empty (with the matching warning) when any link of the chain is missing.
std::string enEntityManager::FindGeometryFile(const std::string& path) {
    CDebugLog& log = CDebugLog::GetInstance();
    // A missing entity file is logged at level 2, a missing Model tag or FileName attribute at
    // level 3, and a missing or incomplete model file at level 1.
    const enXml* root = XmlCache::GetInstance().Get(path);
    if (!root) {
        log.WriteLevel(2, "Entity Manager Warning: Failed to load Entity xml: %s.", path.c_str());
        return {};
    }
    const enXml* modelNode = root->FindChild("Model");
    if (!modelNode) {
        log.WriteLevel(3,
                       "Entity Manager Warning: Failed to Get XFileName By EntityName: %s -- no Model tag.",
                       path.c_str());
        return {};
    }
    std::string modelFile;
    if (!modelNode->GetStringAttribute("FileName", modelFile)) {
        log.WriteLevel(
            3,
            "Entity Manager Warning: Failed to Get XFileName By EntityName: %s -- Model tag does not "
            "contain FileName attribute.",
            path.c_str());
        return {};
    }
    // The model file sits under Models in the module folder, and the geometry name is resolved
    // against that model file's own path.
    const std::string modelPath = GetModuleFolder() + "Models\\" + modelFile;
    const enXml* model = XmlCache::GetInstance().Get(modelPath);
    std::string geometryFile;
    // Model files keep their values as sub-parameters; an attribute is accepted as well.
    if (!model || !(model->GetStringSubParameter("FileName", geometryFile) ||
                    model->GetStringAttribute("FileName", geometryFile))) {
        log.WriteLevel(
            1, "Entity Manager Warning: Failed to Get XFileName By EntityName: %s -- no FileName tag.",
            path.c_str());
        return {};
    }
    return MakeFullPath(geometryFile, modelPath);
}

Box3 enEntityManager::ComputeEntityFileBox(const std::string& path, std::vector<std::string>& includers) {
    Box3 box = kEmptyBox;
    const std::string geometryFile = FindGeometryFile(path);
    // Without a GetGeometryBox hook or a geometry file, the box stays kEmptyBox and only the
    // sub-entities can supply extents.
    const auto getGeometryBox = GetEntityRenderHooks().GetGeometryBox;
    Box3 geometryBox;
    if (!geometryFile.empty() && getGeometryBox && getGeometryBox(geometryFile, geometryBox))
        box = geometryBox;

    const enXml* root = XmlCache::GetInstance().Get(path);
    const enXml* list = root ? root->FindChild("SubEntityList") : nullptr;
    // Files without a SubEntityList return before the push, so the pop at the end always matches a
    // push.
    if (!list)
        return box;
    // The key is pushed before recursing, so any include that reaches this file again, directly or
    // through other files, is found by IsIncluding and skipped with a level 1 warning.
    includers.push_back(IncludeKey(path));
    for (const enXml* sub = list->GetFirstChild(); sub; sub = sub->GetNextSibling()) {
        std::string subFile;
        if (!sub->NameIs("SubEntity") || !sub->GetStringAttribute("FileName", subFile))
            continue;
        // Resolved against the loaded file's own path, as creation does.
        const std::string subPath = MakeFullPath(subFile, root->GetSourcePath());
        if (IsIncluding(includers, IncludeKey(subPath))) {
            LogRingInclude(path, subPath);
            continue;
        }
        // Each sub-entity's box, which already includes its own sub-entities, is merged only when
        // it is valid.
        const Box3 subBox = ComputeEntityFileBox(subPath, includers);
        if (!IsBoxValid(subBox))
            continue;
        // The merge takes the per-axis minimum and maximum. Example: own min (0,0,0) max (1,1,1)
        // with sub min (-2,0.5,0) max (0.5,3,1) gives min (-2,0,0) max (1,3,1).
        box.vMin = {std::min(box.vMin.x, subBox.vMin.x), std::min(box.vMin.y, subBox.vMin.y),
                    std::min(box.vMin.z, subBox.vMin.z)};
        box.vMax = {std::max(box.vMax.x, subBox.vMax.x), std::max(box.vMax.y, subBox.vMax.y),
                    std::max(box.vMax.z, subBox.vMax.z)};
    }
    // The pop returns includers to the state the caller passed in, so sibling entries that include
    // the same file are not taken for rings; only files on the current path count.
    includers.pop_back();
    return box;
}

void enEntityManager::PushIncludingFile(std::string_view path) {
    // The stored key has the IncludeKey form, which is the form RefuseRingInclude compares
    // against.
    m_includers.push_back(IncludeKey(path));
}

void enEntityManager::PopIncludingFile() noexcept {
    // Popping an empty stack is ignored, so an unmatched pop does nothing.
    if (!m_includers.empty())
        m_includers.pop_back();
}

bool enEntityManager::RefuseRingInclude(std::string_view includer, std::string_view path) const {
    // Only files on the current include stack count; a file included twice side by side is
    // accepted.
    if (!IsIncluding(m_includers, IncludeKey(path)))
        return false;
    LogRingInclude(includer, path);
    return true;
}

CEntity* enEntityManager::FindEntityByName(std::string_view name) const {
    // Active entities are searched before new ones, and the first exact, case-sensitive name match
    // is returned.
    for (const std::vector<CEntity*>* list : {&activeEntities, &newEntities})
        for (CEntity* entity : *list)
            if (entity->Name == name)
                return entity;
    return nullptr;
}

bool enEntityManager::IsEntityPresent(const CEntity* entity) const {
    return entity && (Contains(activeEntities, entity) || Contains(newEntities, entity));
}

bool enEntityManager::IsEntityIdPresent(int32_t id) const {
    for (const std::vector<CEntity*>* list : {&activeEntities, &newEntities})
        for (const CEntity* entity : *list)
            if (entity->id == id)
                return true;
    return false;
}

bool enEntityManager::IsInHitList(const CEntity* entity) const {
    return Contains(hitEntities, entity);
}

// Returns true as soon as one entity's own hit groups share any bit with the mask; a zero mask
// always yields false.
bool enEntityManager::AnyEntityInGroups(uint32_t mask) const {
    for (const std::vector<CEntity*>* list : {&activeEntities, &newEntities})
        for (const CEntity* entity : *list)
            if (entity->ownHitGroups & mask)
                return true;
    return false;
}

bool enEntityManager::IsAlive(CEntity* entity) const {
    // Entities without hit points count as not alive; an entity is alive only when both its
    // current and its initial hit points are above zero, so 0 of 0 is dead.
    if (!entity || !entity->AsHitPoints())
        return false;
    int32_t current = 0, initial = 0;
    GetHitPoints(entity, current, initial, true);
    return current > 0 && initial > 0;
}

bool enEntityManager::ApplyDamage(CEntity* entity, int32_t damage, uint32_t attackerGroups) {
    // Only CVLEntity targets take damage; for any other entity the attempt is logged at level 1
    // and the caller gets false.
    if (CVLEntity* target = ToVLEntity(entity)) {
        target->ApplyDamage(damage, attackerGroups);
        return true;
    }
    CDebugLog::GetInstance().WriteLevel(
        1, "Error! Trying to apply damage to the entity with non CVLEntity class! (\"%s\").",
        entity ? entity->Name.c_str() : "");
    return false;
}

void enEntityManager::RegisterNewEntity(CEntity* entity) {
    // New entities wait here until the next Tick moves them into the active list, so an entity
    // made during a tick is not ticked in that same tick.
    newEntities.push_back(entity);
}

void enEntityManager::UnregisterEntity(CEntity* entity) {
    // The hit list is cleaned first; the new list is searched only when the entity was not active,
    // since Tick moves an entity from one list into the other.
    Remove(hitEntities, entity);
    if (!Remove(activeEntities, entity))
        Remove(newEntities, entity);
}

void enEntityManager::Tick() {
    // Message delivery comes first, before activation, the entity ticks and hit detection.
    CMessagesBroker::GetInstance().DeliverNext();

    if (!newEntities.empty()) {
        // Activation: entities with any own hit group join hitEntities, each one is reported to
        // the fight statistics, and all are appended in creation order.
        for (CEntity* entity : newEntities) {
            if (entity->ownHitGroups != 0)
                hitEntities.push_back(entity);
            CountEnteringFighter(*entity);
        }
        activeEntities.insert(activeEntities.end(), newEntities.begin(), newEntities.end());
        newEntities.clear();
    }

    // Entities created by these ticks wait in newEntities; the active list does not change here.
    const bool paused = m_gamePaused;
    // An index loop that re-reads the size on every step. Children are skipped, as are killed
    // entities and, while paused, pausable ones; the pause state is read once so it holds for the
    // whole pass.
    for (size_t i = 0; i < activeEntities.size(); ++i) {
        CEntity* entity = activeEntities[i];
        if (entity->GetParent() || entity->IsKilled() || (paused && entity->bPausable))
            continue;
        entity->Tick();
    }

    // Killed entities stay in the lists until this point; the flag set by SetEntityKilled spares
    // both scans in ticks where nothing died.
    if (entityKilled) {
        RemoveKilled(activeEntities);
        RemoveKilled(newEntities);
        entityKilled = false;
    }

    // World boxes are refreshed after removal, from roots only, and before hit detection, so the
    // hits use this tick's boxes.
    for (CEntity* entity : activeEntities)
        if (!entity->GetParent())
            entity->UpdateWorldBox();

    enHitManager& hits = enHitManager::GetInstance();
    // Collisions are checked only among hitEntities; mouse hits consider every active entity.
    hits.DetectHits(hitEntities);
    hits.DetectMouseHits(activeEntities);
}

void enEntityManager::CountEnteringFighter(const CEntity& entity) {
    constexpr uint32_t kEnemyShots = HitGroup::EnemyLaser | HitGroup::EnemyRocket;
    // Whole shots, as whole enemies: parts of a larger shot come with it.
    const CEntity* parent = entity.GetParent();
    // Example: a laser whose parent is also an enemy shot is not counted, while the parent that
    // carries it is; an Enemy-group entity whose parent is not an enemy counts once as
    // EnemyEntered and never as a shot.
    if (IsWholeEnemy(entity))
        ReportFightEvent(eFightEvent::EnemyEntered);
    else if ((entity.ownHitGroups & kEnemyShots) && !(parent && (parent->ownHitGroups & kEnemyShots)))
        ReportFightEvent(eFightEvent::EnemyShot);
}

void enEntityManager::RemoveKilled(std::vector<CEntity*>& list) {
    size_t i = 0;
    while (i < list.size()) {
        CEntity* entity = list[i];
        if (!entity->IsKilled()) {
            ++i;
            continue;
        }
        // Destroying a subtree takes its members out of this list wherever they stand, so
        // after one the walk starts again from the front.
        const bool hadChildren = entity->HasChildren();
        // Erasing before the delete leaves i on the following entity, so i is not advanced.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        delete entity;
        if (hadChildren)
            i = 0;
    }
}

void enEntityManager::DeleteAllEntities() {
    // The same front-delete loop as the destructor; each delete shrinks the lists.
    while (!activeEntities.empty())
        delete activeEntities.front();
    while (!newEntities.empty())
        delete newEntities.front();
    // Records of the last detection must not outlive the entities they name.
    if (enHitManager* hits = enHitManager::PeekInstance())
        hits->ClearHits();
}

void enEntityManager::SortForRendering() {
    // The view direction is read once per sort; each 3D key is the depth of its world-box centre
    // along that direction.
    const Vec3& view = CCameraManager::GetInstance().GetViewDirection();
    const tEntityRenderHooks& hooks = GetEntityRenderHooks();
    for (CEntity* entity : activeEntities) {
        // Text labels are always 2D and blended; entities with neither a label nor a model keep
        // the flags from an earlier sort.
        if (entity->bTextLabel) {
            entity->sortIs2D = true;
            entity->sortUsesAlpha = true;
        } else if (CModel* model = entity->GetModel()) {
            entity->sortIs2D = hooks.Is2D(model);
            entity->sortUsesAlpha = hooks.UsesAlpha(model);
        }
        if (entity->sortIs2D) {
            // 2D entities sort by worldMatrix.m[3][2], and DrawsBefore puts the larger value
            // first.
            entity->sortKey = entity->worldMatrix.m[3][2];
        } else {
            // Example: view (0,0,1) with a box from (0,0,4) to (2,2,6) gives centre (1,1,5) and
            // key 5.
            const Vec3 centre = (entity->worldBox.vMin + entity->worldBox.vMax) * 0.5f;
            entity->sortKey = Dot(view, centre);
        }
    }
    // Stable bottom-up merge sort through a kept buffer: equal entities keep their order and a
    // frame allocates nothing once the buffer has grown to the world's size.
    const size_t n = activeEntities.size();
    m_sortScratch.resize(n);
    std::vector<CEntity*>* from = &activeEntities;
    std::vector<CEntity*>* to = &m_sortScratch;
    // Runs of width 1, 2, 4 and so on are merged from one buffer into the other. For n = 5 this
    // takes three passes (widths 1, 2, 4) and the result ends in m_sortScratch; n of 0 or 1 makes
    // no pass.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi)
                (*to)[out++] = DrawsBefore((*from)[b], (*from)[a]) ? (*from)[b++] : (*from)[a++];
            while (a < mid)
                (*to)[out++] = (*from)[a++];
            while (b < hi)
                (*to)[out++] = (*from)[b++];
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result sits in the scratch buffer; swapping the vectors
    // moves it into activeEntities without copying and keeps the old storage as the next frame's
    // scratch.
    if (from != &activeEntities)
        activeEntities.swap(m_sortScratch);
}

void enEntityManager::RenderAll() {
    RenderWorld();
    RenderScreen();
}

void enEntityManager::RenderWorld() {
    CDebugLog& log = CDebugLog::GetInstance();
    log.WriteLevel(4, "Render All Entities");
    log.WriteLevel(4, "Sort All Entities");
    SortForRendering();
    // The flat entities sort last.
    m_firstScreenEntity = 0;
    while (m_firstScreenEntity < activeEntities.size() && !activeEntities[m_firstScreenEntity]->sortIs2D)
        activeEntities[m_firstScreenEntity++]->Render();
    // Deferred drawing queued through the hook is flushed at the end of each pass, before the next
    // pass draws.
    if (const auto flush = GetEntityRenderHooks().FlushDeferred)
        flush();
}

void enEntityManager::RenderScreen() {
    for (size_t i = m_firstScreenEntity; i < activeEntities.size(); ++i)
        activeEntities[i]->Render();
    if (const auto flush = GetEntityRenderHooks().FlushDeferred)
        flush();
}

void enEntityManager::RenderAllShadows() {
    CDebugLog::GetInstance().WriteLevel(4, "Render All Shadows");
    // Shadows follow the current list order, 2D entities included, and are not sorted separately.
    for (CEntity* entity : activeEntities)
        entity->RenderShadow();
}

int enEntityManager::ForwardDeviceEvent(eDeviceEvent event) {
    // Active entities and then new ones get the event together with the stored device. The first
    // refusal stops the walk and returns 1, so later entities never see that event.
    for (const std::vector<CEntity*>* list : {&activeEntities, &newEntities})
        for (CEntity* entity : *list)
            if (!entity->OnDeviceEvent(event, m_device))
                return 1;
    CDebugLog::GetInstance().WriteLevel(3, "OK");
    return 0;
}

int enEntityManager::InitDeviceObjects(RenderDevice* device) {
    CDebugLog::GetInstance().WriteLevel(3, "enEntityManager::InitDeviceObjects()");
    // The device is stored before forwarding, so entities receive it during Init.
    m_device = device;
    return ForwardDeviceEvent(eDeviceEvent::Init);
}

int enEntityManager::RestoreDeviceObjects() {
    CDebugLog::GetInstance().WriteLevel(3, "enEntityManager::RestoreDeviceObjects()");
    return ForwardDeviceEvent(eDeviceEvent::Restore);
}

int enEntityManager::InvalidateDeviceObjects() {
    CDebugLog::GetInstance().WriteLevel(3, "enEntityManager::InvalidateDeviceObjects()");
    return ForwardDeviceEvent(eDeviceEvent::Invalidate);
}

int enEntityManager::DeleteDeviceObjects() {
    CDebugLog::GetInstance().WriteLevel(3, "enEntityManager::DeleteDeviceObjects()");
    const int result = ForwardDeviceEvent(eDeviceEvent::Delete);
    // The device is cleared only after forwarding, so entities still get it while handling Delete,
    // and it is cleared even when a model failed.
    m_device = nullptr;
    return result;
}

void enEntityManager::DumpEntities(const CEntity* parent, int depth) const {
    // Nothing is written below debug level 2; level 3 and above also writes every row of each
    // world matrix.
    const int level = CGlobalOptions::GetInstance().iDebugInfoLevel;
    if (level < 2)
        return;
    CDebugLog& log = CDebugLog::GetInstance();
    // A negative depth indents as zero.
    const std::string indent(static_cast<size_t>(std::max(depth, 0)), '\t');
    const bool top = parent == nullptr;
    if (top)
        log.WriteLevel(2, "Active Entities:");
    for (const CEntity* entity : activeEntities) {
        // Each call scans the whole active list for this parent's children and recurses into each
        // one, so the tree prints depth-first with one more tab per level.
        if (entity->GetParent() != parent)
            continue;
        log.WriteLevel(2, "%s%s (%s)", indent.c_str(), entity->Name.c_str(),
                       entity->effectiveVisible ? "visible" : "invisible");
        if (level > 2) {
            for (const auto& row : entity->worldMatrix.m)
                log.WriteLevel(3, "%s\t%f\t%f\t%f\t%f", indent.c_str(), static_cast<double>(row[0]),
                               static_cast<double>(row[1]), static_cast<double>(row[2]),
                               static_cast<double>(row[3]));
            log.WriteLevel(3, "%s", "");
        }
        DumpEntities(entity, depth + 1);
    }
    // New entities are listed from the top call only, using the same per-parent filter.
    if (top && !newEntities.empty()) {
        log.WriteLevel(2, "New Entities:");
        for (const CEntity* entity : newEntities) {
            if (entity->GetParent() != parent)
                continue;
            log.WriteLevel(2, "%s%s", indent.c_str(), entity->Name.c_str());
            DumpEntities(entity, depth + 1);
        }
    }
}

CEntity* gaEntityManager::CreateEntityFromFile(std::string_view path) {
    const enXml* root = XmlCache::GetInstance().Get(path);
    // Only a root named "Entity" is accepted; missing files and other roots give nullptr without a
    // log entry.
    if (!root || root->GetName() != "Entity")
        return nullptr;
    // classId starts as "CVLEntity" and the sClassID attribute may replace it; an empty value
    // still makes a CVLEntity through CreateEntityByClassID.
    std::string classId = "CVLEntity";
    root->GetStringAttribute("sClassID", classId);
    CEntity* entity = CreateEntityByClassID(classId);
    if (!entity)
        return nullptr;
    // An entity that fails InitFromXml is deleted here and never reaches the caller.
    if (!entity->InitFromXml(*root)) {
        delete entity;
        return nullptr;
    }
    return entity;
}

CEntity* gaEntityManager::CreateEntityByClassID(std::string_view classId) {
    // Only these two class ids are known; any other is logged and gives nullptr.
    if (classId == "CEntity")
        return new CEntity();
    if (classId.empty() || classId == "CVLEntity")
        return new CVLEntity();
    CDebugLog::GetInstance().Write("Failed to create entity by ClassID: \"%.*s\" -- unregistered ClassID.",
                                   static_cast<int>(classId.size()), classId.data());
    return nullptr;
}

// The engine's accessor hands out the game's manager.
namespace {
// The comma expression runs Install while this namespace-scope constant is initialised, so
// installing needs no call from elsewhere.
const bool s_gameManagerInstalled = (gaEntityManager::Install(), true);
}
