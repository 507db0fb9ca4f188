/*
 * Builds the entities of the world tree from XML entity files, runs their per-tick behaviour chain
 * and draws them through the render hooks. InitFromXml reads the flags, then the text label or
 * model, hit groups, placement, sub-entities and finally the AI lists, so later steps can rely on
 * fields set by earlier ones. Each Tick runs the trajectory behaviours, physics, the world
 * transform and lifetime, and then the children. Spawning builds a placement from this entity's
 * world matrix with its scale stripped. The spawned entity carries that placement as a suffix
 * CAIMatrix.
 */
#include "entities/Entity.h"

#include <algorithm>

#include "data/Localisation.h"
#include "data/Options.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "entities/AIFactory.h"
#include "entities/CameraManager.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "entities/behaviours/TransformBehaviours.h"
#include "log/DebugLog.h"
#include "platform/RenderDevice.h"

namespace {

// Sub-entity placements closer to the identity than this are not applied.
constexpr float kPlacementEpsilon = 1.1920929e-7f;

// Shared by every CEntity: each constructor takes the current value and increments it, so ids
// follow creation order until ResetIdCounter sets it back to 0.
int32_t s_nextEntityId = 0;

// Unit-length copy of the first three components of row `row`. BuildPlacementMatrix and
// SpawnAtSelf use it to separate axis directions from axis lengths.
Vec3 NormalizedRow(const Matrix4& m, int row) {
    return Normalize(m.GetRow(row));
}

// Writes only x, y and z of the row, so the fourth column keeps whatever the matrix already had.
void SetRow(Matrix4& m, int row, const Vec3& v) {
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
}

// Affine point transform; the zero world matrix of a never-updated entity yields its
// translation instead of a division by zero.
Vec3 TransformAffine(const Vec3& p, const Matrix4& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Component-wise union: smallest minimum and largest maximum on each axis.
Box3 MergeBoxes(const Box3& a, const Box3& b) {
    return {{std::min(a.vMin.x, b.vMin.x), std::min(a.vMin.y, b.vMin.y), std::min(a.vMin.z, b.vMin.z)},
            {std::max(a.vMax.x, b.vMax.x), std::max(a.vMax.y, b.vMax.y), std::max(a.vMax.z, b.vMax.z)}};
}

// The outputs start as the identity placement (no offset, no rotation, unit scale) before the
// attributes are read. `anyPresent` is true when at least one of the three attributes was found.
void ReadPlacement(const enXml& node, Vec3& position, Vec3& rotation, Vec3& scale, bool& anyPresent) {
    position = {0.0f, 0.0f, 0.0f};
    rotation = {0.0f, 0.0f, 0.0f};
    scale = {1.0f, 1.0f, 1.0f};
    const bool hasPosition = node.GetVector3Attribute("p3Position", position);
    const bool hasRotation = node.GetVector3Attribute("p3Rotation", rotation);
    const bool hasScale = node.GetVector3Attribute("p3Scale", scale);
    anyPresent = hasPosition || hasRotation || hasScale;
}

// Unit cube (0..1 on each axis) as 12 triangles, for the bounding-box debug view.
struct tDebugVertex {
    float x, y, z;
};
// Six faces of two triangles each, three vertices per triangle, which is why RenderDebugBox draws
// 12 primitives from these 36 entries.
constexpr tDebugVertex kUnitCube[36] = {
    {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, // z = 0
    {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 1}, {1, 1, 1}, {0, 1, 1}, // z = 1
    {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 0, 0}, {0, 1, 1}, {0, 1, 0}, // x = 0
    {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 0}, {1, 1, 1}, {1, 0, 1}, // x = 1
    {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 1}, // y = 0
    {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {0, 1, 0}, {1, 1, 1}, {1, 1, 0}, // y = 1
};

} // namespace

// Does nothing for a null model or when no DestroyModel hook is installed; otherwise the hook owns
// the release.
void tModelDeleter::operator()(CModel* model) const noexcept {
    if (model && GetEntityRenderHooks().DestroyModel)
        GetEntityRenderHooks().DestroyModel(model);
}

// Placement rows are read as row vectors, points multiplying from the left, so the product applies
// X, then Y, then Z. The translation goes into row 3, which the per-row scaling never touches.
// Example: rotation (0,0,0) and scale (2,1,1) give row 0 = (2,0,0).
Matrix4 BuildPlacementMatrix(const Vec3& position, const Vec3& rotationDegrees, const Vec3& scale) {
    // Degrees to radians the way the data has always been read: x / 180, then times pi.
    const float rx = rotationDegrees.x * 0.0055555557f * kPi;
    const float ry = rotationDegrees.y * 0.0055555557f * kPi;
    const float rz = rotationDegrees.z * 0.0055555557f * kPi;
    Matrix4 m = Matrix4::RotationX(rx) * Matrix4::RotationY(ry) * Matrix4::RotationZ(rz);
    m.SetTranslation(position);
    // Rotation rows are already unit length, so normalising and then multiplying sets each axis
    // length to exactly the requested scale, independent of the rotation.
    SetRow(m, 0, NormalizedRow(m, 0) * scale.x);
    SetRow(m, 1, NormalizedRow(m, 1) * scale.y);
    SetRow(m, 2, NormalizedRow(m, 2) * scale.z);
    return m;
}

// Keeps row 1's XY part and rebuilds row 0 as its perpendicular (m11, -m10), so the X axis turns
// with Y inside the XY plane. Every Z coupling is zeroed and m22 is set to 1. Row 3, the
// translation including z, is copied unchanged.
Matrix4 FlattenMatrix(const Matrix4& source) {
    Matrix4 m = source;
    m.m[0][0] = source.m[1][1];
    m.m[0][1] = -source.m[1][0];
    m.m[0][2] = 0.0f;
    m.m[1][2] = 0.0f;
    m.m[2][0] = 0.0f;
    m.m[2][1] = 0.0f;
    m.m[2][2] = 1.0f;
    return m;
}

// Exact, case-sensitive matches, ORed together. Example: "D3DFONT_CENTERED_X;D3DFONT_FILTERED"
// gives 0x1 | 0x20 = 0x21. A part that matches nothing adds no bit and is logged at level 1.
uint32_t ParseTextFlags(std::string_view text) {
    struct tFlag {
        std::string_view name;
        uint32_t bit;
    };
    // The ALIGN_LEFT and ALIGN_BOTTOM entries add the bit 0. They are listed so that those names
    // are accepted without the unknown-flag log.
    static constexpr tFlag kFlags[] = {
        {"D3DFONT_CENTERED_X", 0x1}, {"D3DFONT_ALIGN_RIGHT", 0x2},  {"D3DFONT_CENTERED_Y", 0x4},
        {"D3DFONT_ALIGN_TOP", 0x8},  {"D3DFONT_TWOSIDED", 0x10},    {"D3DFONT_FILTERED", 0x20},
        {"D3DFONT_ALIGN_LEFT", 0x0}, {"D3DFONT_ALIGN_BOTTOM", 0x0},
    };
    uint32_t flags = 0;
    size_t start = 0;
    // The `<=` makes the text after the last separator count as a part too. An empty string
    // therefore yields one empty part, and so does a trailing ',' or ';'; each is logged as
    // unknown.
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view part = text.substr(start, end - start);
        const tFlag* found = std::find_if(std::begin(kFlags), std::end(kFlags),
                                          [part](const tFlag& f) { return f.name == part; });
        if (found != std::end(kFlags))
            flags |= found->bit;
        else
            CDebugLog::GetInstance().WriteLevel(1, "Unknown font flag: %.*s. Skipping.",
                                                static_cast<int>(part.size()), part.data());
        // Jumps past the separator. When `end` was set to text.size(), start becomes size + 1 and
        // the loop ends.
        start = end + 1;
    }
    return flags;
}

// The id is taken before registration, so the manager already sees the final id when
// RegisterNewEntity runs.
CEntity::CEntity() : id(s_nextEntityId++) {
    enEntityManager::GetInstance().RegisterNewEntity(this);
}

// Unregistration comes first, and it is skipped when PeekInstance yields no manager. The
// behaviours are released before the model, and the children are destroyed last, after this entity
// has left its own parent.
CEntity::~CEntity() {
    if (enEntityManager* manager = enEntityManager::PeekInstance())
        manager->UnregisterEntity(this);
    physicsAI.reset();
    lifeTimeAI.reset();
    identityAI.reset();
    billboardAI.reset();
    // The model gets Invalidate and then Delete device events while it is still alive, so its
    // device resources go through the hook before the deleter releases it. The results are ignored
    // during destruction.
    if (model) {
        (void)OnDeviceEvent(eDeviceEvent::Invalidate, nullptr);
        (void)OnDeviceEvent(eDeviceEvent::Delete, nullptr);
        model.reset();
    }
    prefixAIs.clear();
    suffixAIs.clear();
    Detach();
    DeleteChildren();
}

// Only later constructions are affected; existing entities keep their ids, so duplicates become
// possible after a reset.
void CEntity::ResetIdCounter() noexcept {
    s_nextEntityId = 0;
}

// Every one of the 16 entries is set to 0.
Matrix4 CEntity::ZeroMatrix() {
    Matrix4 m;
    for (auto& row : m.m)
        for (float& v : row)
            v = 0.0f;
    return m;
}

// Returns false when the node is not named "Entity", when a Model tag has no FileName, when the
// model fails to load, or when AIList is missing. Fields already read stay set on failure.
bool CEntity::InitFromXml(const enXml& node) {
    if (node.GetName() != "Entity")
        return false;
    const std::string& fileName = node.GetSourcePath();
    node.GetStringAttribute("Name", Name);
    node.GetBoolAttribute("bNeedsWorldBB", bNeedsWorldBB);
    node.GetBoolAttribute("bVisible", bVisible);
    node.GetBoolAttribute("bInheritVisibility", bInheritVisibility);
    node.GetBoolAttribute("bViewOriented", bViewOriented);
    node.GetBoolAttribute("bParentRelativeTransform", bParentRelativeTransform);
    node.GetBoolAttribute("bPausable", bPausable);
    node.GetFloatAttribute("fMass", fMass);

    node.GetBoolAttribute("bTextLabel", bTextLabel);
    const enXml* modelNode = nullptr;
    std::string modelFileName;
    // Labels never look for a Model tag, so a label entity has no model and no localBox from one.
    if (bTextLabel) {
        ReadTextLabel(node);
    } else {
        modelNode = node.FindChild("Model");
        // A present Model tag without FileName fails the whole entity. A missing Model tag only
        // logs a level-3 warning and continues without a model.
        if (modelNode && !modelNode->GetStringAttribute("FileName", modelFileName)) {
            CDebugLog::GetInstance().WriteLevel(
                1, "Failed to create Entity by XML: %s -- Model tag does not contain FileName attribute.",
                fileName.c_str());
            return false;
        }
        if (!modelNode)
            CDebugLog::GetInstance().WriteLevel(3, "Warning: Entity XML \"%s\" does not contain Model tag.",
                                                fileName.c_str());
    }

    std::string groups;
    if (node.GetStringAttribute("sHitGroup", groups))
        ownHitGroups = enHitManager::GetInstance().ParseGroups(groups);
    if (node.GetStringAttribute("sHitsWith", groups))
        collideHitGroups = enHitManager::GetInstance().ParseGroups(groups);

    Vec3 position, rotation, scale;
    bool anyPlacement = false;
    ReadPlacement(node, position, rotation, scale, anyPlacement);
    // localMatrix is replaced only when at least one placement attribute exists; otherwise it
    // keeps its default.
    if (anyPlacement)
        localMatrix = BuildPlacementMatrix(position, rotation, scale);

    // Sub-entities are created and placed before this entity's own model and AIs exist. Their
    // world transforms are therefore computed against this entity's current, possibly still zero,
    // world matrix.
    ReadSubEntities(node);

    if (modelNode) {
        // The path is the module folder plus "Models\\" plus the FileName attribute.
        model = LoadModel(GetModuleFolder() + "Models\\" + modelFileName);
        if (!model)
            return false;
        localBox = GetEntityRenderHooks().GetModelBox(model.get());
    }

    // The AIList check comes after the sub-entities were created and attached, so on this failure
    // the caller's destruction of the entity also destroys those children.
    const enXml* aiList = node.FindChild("AIList");
    if (!aiList) {
        CDebugLog::GetInstance().WriteLevel(1, "Error: entity XML %s does not contain AIList tag.",
                                            fileName.c_str());
        return false;
    }
    ReadAIList(*aiList, node.GetDocumentName());

    // Computed last because bVisible and bInheritVisibility were read above.
    UpdateVisibility();
    return true;
}

// Every "sDefaultText" child adds its translated Value, joined by '\n'. Two children "A" and "B"
// give "A\nB". Any earlier text is cleared first. A font is set only if a FindFont hook exists;
// otherwise it stays null and Render draws no text.
void CEntity::ReadTextLabel(const enXml& node) {
    std::string fontName;
    node.GetStringAttribute("sFontName", fontName);
    const tEntityRenderHooks& hooks = GetEntityRenderHooks();
    font = hooks.FindFont ? hooks.FindFont(fontName) : nullptr;
    node.GetHexAttribute("dwTextColor", dwTextColor);
    text.clear();
    for (const enXml* child = node.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->NameIs("sDefaultText"))
            continue;
        std::string value;
        child->GetStringAttribute("Value", value);
        if (!text.empty())
            text += '\n';
        text += CLocalisation::GetInstance().Translate(value);
    }
    std::string flags;
    if (node.GetStringAttribute("sTextFlags", flags))
        textFlags = ParseTextFlags(flags);
}

// Sub-entity paths are resolved against this file's path.
void CEntity::ReadSubEntities(const enXml& node) {
    const enXml* list = node.FindChild("SubEntityList");
    if (!list)
        return;
    enEntityManager& manager = enEntityManager::GetInstance();
    const std::string& ownFile = node.GetSourcePath();
    // The push and pop bracket the whole loop; every `continue` stays inside it, so the pop always
    // matches the push.
    manager.PushIncludingFile(ownFile);
    for (const enXml* sub = list->GetFirstChild(); sub; sub = sub->GetNextSibling()) {
        std::string subFile;
        if (!sub->NameIs("SubEntity") || !sub->GetStringAttribute("FileName", subFile))
            continue;
        const std::string subPath = MakeFullPath(subFile, ownFile);
        // When the manager refuses this pair of files as a ring include, that sub-entity is
        // skipped and the rest of the list is still read.
        if (manager.RefuseRingInclude(ownFile, subPath))
            continue;
        CEntity* child = manager.CreateEntityFromFile(subPath);
        if (!child)
            continue;
        AddChild(child);
        Vec3 position, rotation, scale;
        bool anyPlacement = false;
        ReadPlacement(*sub, position, rotation, scale, anyPlacement);
        const Vec3 scaleChange = scale - Vec3{1.0f, 1.0f, 1.0f};
        // A placement is applied only when position, rotation or scale change differs from the
        // identity by more than the epsilon in squared length. Position (0,0,0), rotation (0,0,0)
        // and scale (1,1,1) all give 0, so no CAIMatrix is added.
        if (LengthSq(position) > kPlacementEpsilon || LengthSq(rotation) > kPlacementEpsilon ||
            LengthSq(scaleChange) > kPlacementEpsilon) {
            const Matrix4 placement = BuildPlacementMatrix(position, rotation, scale);
            child->AddSuffixAI(std::make_unique<CAIMatrix>(child, placement));
            // The placement is multiplied after the child's own local matrix, so it acts in this
            // entity's frame. UpdateTransform then refreshes the child's world matrices and its
            // whole subtree.
            child->localMatrix = child->localMatrix * placement;
            child->UpdateTransform(true);
        }
    }
    manager.PopIncludingFile();
}

// Keeps the document order of the "AI" children. A null list does nothing. Other tags are logged
// and skipped. An AI that CreateAIFromXml fails to build is dropped without a log here.
void CEntity::FillAIList(const enXml* list, std::vector<std::unique_ptr<C_AI>>& target, const char* listName,
                         const std::string& documentName) {
    if (!list)
        return;
    for (const enXml* child = list->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->GetName() != "AI") {
            CDebugLog::GetInstance().WriteLevel(
                1, "Warning: wrong tag named \"%s\" found in the %s AI list of entity \"%s\". Skipping.",
                child->GetName().c_str(), listName, documentName.c_str());
            continue;
        }
        if (std::unique_ptr<C_AI> ai = CreateAIFromXml(*child, this))
            target.push_back(std::move(ai));
    }
}

// Needs bViewOriented to be read already, which InitFromXml does before calling it.
void CEntity::ReadAIList(const enXml& aiList, const std::string& documentName) {
    CDebugLog& log = CDebugLog::GetInstance();
    // A fresh identity behaviour is created on every call and replaces any previous one.
    identityAI = std::make_unique<CAIIdentityMatrix>(this);

    const enXml* prefixList = aiList.FindChild("PrefixAIList");
    FillAIList(prefixList, prefixAIs, "prefix", documentName);
    if (prefixList && prefixAIs.empty())
        log.WriteLevel(4, "Warning: \"PrefixAIList\" of entity \"%s\" does not contain valid AIs.",
                       documentName.c_str());
    const enXml* suffixList = aiList.FindChild("SuffixAIList");
    FillAIList(suffixList, suffixAIs, "suffix", documentName);
    if (suffixList && suffixAIs.empty())
        log.WriteLevel(4, "Warning: \"SuffixAIList\" of entity %s does not contain valid AIs.",
                       documentName.c_str());

    // Billboard behaviour exists only for view-oriented entities.
    if (bViewOriented)
        billboardAI = std::make_unique<CAIBillBoard>(this);

    if (const enXml* physicsNode = aiList.FindChild("AIPhysics")) {
        // Physics and lifetime behaviours are built without an entity. SetEntity below binds them
        // to this one, whether they came from XML or are the defaults.
        physicsAI = CreateAIFromXml(*physicsNode, nullptr);
        if (!physicsAI) {
            log.WriteLevel(1,
                           "Warning: can't create physics AI for entity \"%s\". Creating default Physics AI.",
                           documentName.c_str());
            physicsAI = std::make_unique<CAIDefaultPhysics>(this);
        }
    } else {
        log.WriteLevel(4,
                       "Warning: entity \"%s\" does not contain AIPhysics tag. Creating default Physics AI.",
                       documentName.c_str());
        physicsAI = std::make_unique<CAIDefaultPhysics>(this);
    }
    physicsAI->SetEntity(this);

    if (const enXml* lifeTimeNode = aiList.FindChild("AILifeTime")) {
        lifeTimeAI = CreateAIFromXml(*lifeTimeNode, nullptr);
        if (!lifeTimeAI) {
            log.WriteLevel(
                1, "Warning: can't create LifeTime AI for entity \"%s\". Creating default LifeTime AI.",
                documentName.c_str());
            lifeTimeAI = std::make_unique<CAIDefaultLifeTime>(this);
        }
    } else {
        log.WriteLevel(
            4, "Warning: entity \"%s\" does not contain AILifeTime tag. Creating default LifeTime AI.",
            documentName.c_str());
        lifeTimeAI = std::make_unique<CAIDefaultLifeTime>(this);
    }
    lifeTimeAI->SetEntity(this);

    // Only a warning: an entity with empty prefix and suffix lists still initialises successfully.
    if (prefixAIs.empty() && suffixAIs.empty())
        log.WriteLevel(4, "Warning: entity \"%s\" does not contain valid trajectory AIs.",
                       documentName.c_str());
}

// The result is empty when no LoadModel hook is installed. InitFromXml treats an empty result as
// failure.
tModelPtr CEntity::LoadModel(std::string_view path) {
    const tEntityRenderHooks& hooks = GetEntityRenderHooks();
    return tModelPtr(hooks.LoadModel ? hooks.LoadModel(path, false) : nullptr);
}

// Only the flag and the manager's notice change here; the entity stays in the tree and keeps its
// children.
void CEntity::Kill() {
    killed = true;
    enEntityManager::GetInstance().SetEntityKilled();
    CDebugLog::GetInstance().WriteLevel(5, "Entity \"%s\" was killed.", Name.c_str());
}

// Inserting at the front reverses the order of additions: adding A and then B runs B before A.
void CEntity::AddPrefixAI(std::unique_ptr<C_AI> ai) {
    ai->SetEntity(this);
    prefixAIs.insert(prefixAIs.begin(), std::move(ai));
}

void CEntity::AddSuffixAI(std::unique_ptr<C_AI> ai) {
    ai->SetEntity(this);
    suffixAIs.push_back(std::move(ai));
}

// The order matters: trajectory behaviours write the matrices, physics acts on them, and the world
// transform is rebuilt before the lifetime check and before the children read their parent's world
// matrices.
void CEntity::Tick() {
    TickTrajectory();
    TickPhysics();
    TickTransformAndLifeTime();
    TickChildren(true);
}

// Model frame first, then identity, the prefix list in order, the suffix list in order, and the
// billboard last, so the billboard sees every other trajectory change.
void CEntity::TickTrajectory() {
    if (model)
        GetEntityRenderHooks().AdvanceFrame(model.get());
    if (identityAI)
        identityAI->Tick();
    // By position: behaviours must not change their own entity's lists while these run.
    for (size_t i = 0; i < prefixAIs.size(); ++i)
        prefixAIs[i]->Tick();
    for (size_t i = 0; i < suffixAIs.size(); ++i)
        suffixAIs[i]->Tick();
    if (bViewOriented && billboardAI)
        billboardAI->Tick();
}

void CEntity::TickPhysics() {
    if (physicsAI)
        physicsAI->Tick();
}

void CEntity::TickTransformAndLifeTime() {
    UpdateTransform(false);
    if (lifeTimeAI)
        lifeTimeAI->Tick();
}

void CEntity::TickChildren(bool honourPause) {
    // Pausing is checked once per call. A skipped child's whole subtree is skipped with it,
    // because only Tick recurses.
    const bool skipPausable = honourPause && enEntityManager::GetInstance().IsGamePaused();
    for (CEntity* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        if (child->killed || (skipPausable && child->bPausable))
            continue;
        child->Tick();
    }
}

// Non-relative entities ignore the parent, and so does a root: their world matrices are their
// local ones.
void CEntity::UpdateTransform(bool recursive) {
    const CEntity* parent = GetParent();
    if (bParentRelativeTransform && parent) {
        // Row-vector order: local first, then the parent's world, so a child at local (1,0,0)
        // under a parent translated by (5,0,0) lands at (6,0,0) when the parent has no rotation.
        worldMatrix = localMatrix * parent->worldMatrix;
        worldTrajectoryMatrix = trajectoryMatrix * parent->worldTrajectoryMatrix;
    } else {
        worldMatrix = localMatrix;
        worldTrajectoryMatrix = trajectoryMatrix;
    }
    if (recursive)
        for (CEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
            child->UpdateTransform(true);
}

// The inverse of UpdateTransform. For a non-relative entity the world matrix simply becomes the
// local one.
void CEntity::SetLocalFromWorld() {
    const CEntity* parent = GetParent();
    if (!bParentRelativeTransform) {
        localMatrix = worldMatrix;
        return;
    }
    Matrix4 parentInverse;
    // With the identity in place of the parent inverse, localMatrix becomes a copy of worldMatrix.
    if (!parent || !parent->worldMatrix.Inverse(parentInverse))
        parentInverse = Matrix4::Identity(); // a root, or a degenerate parent
    localMatrix = worldMatrix * parentInverse;
}

// When bNeedsWorldBB is false, worldBox keeps its old value and the children are not visited.
void CEntity::UpdateWorldBox() {
    if (!bNeedsWorldBB)
        return;
    const bool mirrorX = GetParent() != nullptr;
    Vec3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    // Bits 0, 1 and 2 of the corner index choose max or min on x, y and z. Corner 5 (binary 101)
    // is (max.x, min.y, max.z). The world box bounds all eight transformed corners.
    for (int corner = 0; corner < 8; ++corner) {
        Vec3 p{(corner & 1) ? localBox.vMax.x : localBox.vMin.x,
               (corner & 2) ? localBox.vMax.y : localBox.vMin.y,
               (corner & 4) ? localBox.vMax.z : localBox.vMin.z};
        if (mirrorX)
            p.x = -p.x;
        const Vec3 w = TransformAffine(p, worldMatrix);
        if (corner == 0) {
            lo = hi = w;
            continue;
        }
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    worldBox = {lo, hi};
    for (CEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        child->UpdateWorldBox();
}

void CEntity::UpdateVisibility() {
    const CEntity* parent = GetParent();
    // A hidden parent hides the child only when the child inherits visibility. Example: bVisible
    // true, bInheritVisibility true, parent not visible gives false; with bInheritVisibility false
    // it gives true.
    effectiveVisible = bVisible && !(bInheritVisibility && parent && !parent->effectiveVisible);
    for (CEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        child->UpdateVisibility();
}

Matrix4 CEntity::GetParentWorldTrajectory() const {
    const CEntity* parent = GetParent();
    return parent ? parent->worldTrajectoryMatrix : Matrix4::Identity();
}

// Only direct children are merged, not deeper descendants. sameGroupOnly requires the child's
// ownHitGroups mask to equal this one's exactly.
Box3 CEntity::GetChildrenWorldBox(bool sameGroupOnly) const {
    Box3 box = worldBox;
    for (const CEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (!sameGroupOnly || child->ownHitGroups == ownHitGroups)
            box = MergeBoxes(box, child->worldBox);
    return box;
}

Box3 CEntity::GetChildrenLocalBox(bool sameGroupOnly) const {
    Box3 box = localBox;
    for (const CEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (!sameGroupOnly || child->ownHitGroups == ownHitGroups)
            box = MergeBoxes(box, child->localBox);
    return box;
}

CEntity* CEntity::FindChild(std::string_view name) const {
    for (CEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (child->Name == name)
            return child;
    return nullptr;
}

// Labels keep alpha in the top byte of dwTextColor. An entity with neither a label nor a model
// reports 0.
uint8_t CEntity::GetAlpha() const {
    if (bTextLabel)
        return static_cast<uint8_t>(dwTextColor >> 24);
    return model ? GetEntityRenderHooks().GetAlpha(model.get()) : 0;
}

// Only the top byte of a label's colour changes: 0xFF336699 with alpha 0x80 becomes 0x80336699.
void CEntity::SetAlpha(uint8_t alpha, bool recursive) {
    if (bTextLabel)
        dwTextColor = (dwTextColor & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) << 24);
    else if (model)
        GetEntityRenderHooks().SetAlpha(model.get(), alpha);
    if (recursive)
        for (CEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
            child->SetAlpha(alpha, true);
}

void CEntity::SetColor(uint32_t argb, bool recursive) {
    if (bTextLabel)
        dwTextColor = argb;
    else if (model)
        GetEntityRenderHooks().SetColor(model.get(), argb);
    if (recursive)
        for (CEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
            child->SetColor(argb, true);
}

void CEntity::SetHitFlash(uint32_t rgb, bool recursive) {
    // The model hooks come as a set, but a flash is an extra that a stand-in may leave out.
    if (model && GetEntityRenderHooks().SetHitFlash)
        GetEntityRenderHooks().SetHitFlash(model.get(), rgb);
    if (recursive)
        for (CEntity* child = GetFirstChild(); child; child = child->GetNextSibling())
            child->SetHitFlash(rgb, true);
}

// spawnerRootId becomes the id of the topmost ancestor of the spawning entity, not of the spawner
// itself when it has a parent.
void CEntity::Place(CEntity& spawned, const Matrix4& placement) const {
    spawned.AddSuffixAI(std::make_unique<CAIMatrix>(&spawned, placement));
    spawned.localMatrix = placement;
    spawned.UpdateTransform(true);
    spawned.UpdateVisibility();
    const CEntity* root = this;
    while (root->GetParent())
        root = root->GetParent();
    spawned.spawnerRootId = root->id;
}

// The new entity is not attached to this one. A null result means the manager could not create the
// name, and nothing is placed.
CEntity* CEntity::SpawnAtSelf(std::string_view entityName, const Matrix4& offset, bool flatten) {
    // Rows 0 to 2 are normalised, which strips scale but keeps direction and translation. With
    // world row 0 = (3,0,0), an offset of (1,0,0) lands one unit along this entity's X, not three.
    Matrix4 unitWorld = worldMatrix;
    for (int row = 0; row < 3; ++row)
        SetRow(unitWorld, row, NormalizedRow(worldMatrix, row));
    Matrix4 placement = offset * unitWorld;
    if (flatten)
        placement = FlattenMatrix(placement);
    CEntity* spawned = enEntityManager::GetInstance().CreateEntityByName(entityName);
    if (spawned)
        Place(*spawned, placement);
    return spawned;
}

void CEntity::SpawnList(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        SpawnAtSelf(name, Matrix4::Identity(), false);
}

// The child is attached before Place, so Place's UpdateTransform already sees this entity as its
// parent.
CEntity* CEntity::AttachChildByName(std::string_view entityName, const Matrix4& offset) {
    CEntity* child = enEntityManager::GetInstance().CreateEntityByName(entityName);
    if (!child)
        return nullptr;
    AddChild(child);
    // A parent-relative child takes the offset as its local matrix. A non-relative child needs a
    // world placement, so the offset is multiplied by this entity's world matrix.
    Place(*child, child->bParentRelativeTransform ? offset : offset * worldMatrix);
    return child;
}

// An invisible entity skips drawing entirely, including its debug box.
void CEntity::Render() {
    if (!effectiveVisible)
        return;
    const tEntityRenderHooks& hooks = GetEntityRenderHooks();
    RenderDevice* device = enEntityManager::GetInstance().GetDevice();
    if (bTextLabel) {
        // Fonts and the deferred batches arrive separately: each hook is asked for on its own.
        if (font && hooks.DrawText) {
            if (hooks.FlushDeferred)
                hooks.FlushDeferred();
            if (device)
                CCameraManager::GetInstance().Apply3D(*device);
            // Before the text is drawn, pending deferred batches are flushed and the 3D camera is
            // applied to the device. The label is drawn at its world position, with local m[0][0]
            // and m[1][1] passed as the two size arguments.
            hooks.DrawText(font, worldMatrix.GetTranslation(), localMatrix.m[0][0], localMatrix.m[1][1],
                           dwTextColor, textFlags, text);
        }
    } else if (model) {
        hooks.RenderModel(model.get(), worldMatrix);
    }
    // The debug box is drawn for labels, models and empty entities alike, whenever the global
    // option is set.
    if (CGlobalOptions::GetInstance().bRenderBoundingBoxes)
        RenderDebugBox();
}

// Does nothing when the manager has no device.
void CEntity::RenderDebugBox() const {
    RenderDevice* device = enEntityManager::GetInstance().GetDevice();
    if (!device)
        return;
    const Vec3 size = worldBox.vMax - worldBox.vMin;
    // The unit cube is scaled by the box size and then moved to its minimum. A box from (1,2,3) to
    // (3,2,5) scales by (2,0,4) and translates by (1,2,3).
    device->SetTransform(TransformType::World,
                         Matrix4::Scaling(size.x, size.y, size.z) * Matrix4::Translation(worldBox.vMin));
    Material material;
    material.diffuse = {0.5f, 0.5f, 0.5f, 0.4f};
    device->SetMaterial(material);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::FillMode, static_cast<uint32_t>(FillMode::Wireframe));
    device->SetTexture(0, nullptr);
    device->SetFvf(Fvf::Xyz);
    device->DrawPrimitiveUP(PrimitiveType::TriangleList, 12, kUnitCube, sizeof(tDebugVertex));
    // Fill mode is returned to solid after the wireframe draw.
    device->SetRenderState(RenderState::FillMode, static_cast<uint32_t>(FillMode::Solid));
}

// Uses the same visibility rule as Render, but labels and model-less entities cast no shadow.
void CEntity::RenderShadow() {
    if (effectiveVisible && model)
        GetEntityRenderHooks().RenderShadow(model.get(), worldMatrix);
}

// With no model there is nothing to forward, and the event counts as handled with true.
bool CEntity::OnDeviceEvent(eDeviceEvent event, RenderDevice* device) {
    if (!model)
        return true;
    return GetEntityRenderHooks().ModelDeviceEvent(model.get(), event, device);
}
