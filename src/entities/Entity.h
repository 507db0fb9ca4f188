#pragma once

// Entities: the nodes of the world tree. A child moves with its parent. Each entity carries its
// transforms, boxes, an optional model or text label, hit-group masks and the behaviours that
// move it and decide when it dies. The entity manager creates, ticks, renders and destroys them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Box3.h"
#include "core/Math.h"
#include "core/Tree.h"
#include "entities/AI.h"
#include "entities/RenderSeam.h"

class enXml;
class enEntityHitPoints;
class CVLEntity;

// Bounds of the empty box: min 0, max -FLT_EPSILON on every axis.
inline constexpr float kEmptyBoxMax = -1.1920929e-7f;
inline constexpr Box3 kEmptyBox{Vec3{0.0f, 0.0f, 0.0f}, Vec3{kEmptyBoxMax, kEmptyBoxMax, kEmptyBoxMax}};
// Text flags of a label when "sTextFlags" is absent (filtered).
inline constexpr uint32_t kDefaultTextFlags = 0x20;

// The placement matrix of position, rotation (degrees, X then Y then Z) and axis lengths.
[[nodiscard]] Matrix4 BuildPlacementMatrix(const Vec3& position, const Vec3& rotationDegrees,
                                           const Vec3& scale);
// Reduces the rotation of `m` to a turn in the XY plane (spawning on the playing field).
[[nodiscard]] Matrix4 FlattenMatrix(const Matrix4& m);
// "sTextFlags": parts cut at ',' and ';', compared exactly; unknown parts are logged.
[[nodiscard]] uint32_t ParseTextFlags(std::string_view text);

struct tModelDeleter {
    void operator()(CModel* model) const noexcept;
};
using tModelPtr = std::unique_ptr<CModel, tModelDeleter>;

class CEntity : public tmTree<CEntity> {
public:
    // Takes the next id and registers with the entity manager as a new entity.
    CEntity();
    // Unregisters, then releases behaviours and the model, detaches, then destroys the children.
    virtual ~CEntity();

    // Fills the entity from the root "Entity" node of an entity file. On false the caller
    // destroys the half-built entity.
    virtual bool InitFromXml(const enXml& node);
    // One simulation step of this entity and its subtree.
    virtual void Tick();
    // A model loaded from the model file at `path`, or nothing.
    [[nodiscard]] virtual tModelPtr LoadModel(std::string_view path);

    // Cheap run-time kind queries (the components share one virtual CEntity base).
    [[nodiscard]] virtual enEntityHitPoints* AsHitPoints() noexcept { return nullptr; }
    [[nodiscard]] virtual CVLEntity* AsVLEntity() noexcept { return nullptr; }

    // Marks the entity for removal at the end of the manager's tick; nothing else changes now.
    void Kill();
    [[nodiscard]] bool IsKilled() const noexcept { return killed; }

    // Inserts at the front of the prefix list and takes ownership.
    void AddPrefixAI(std::unique_ptr<C_AI> ai);
    // Appends to the suffix list and takes ownership.
    void AddSuffixAI(std::unique_ptr<C_AI> ai);
    [[nodiscard]] const std::vector<std::unique_ptr<C_AI>>& GetPrefixAIs() const noexcept {
        return prefixAIs;
    }
    [[nodiscard]] const std::vector<std::unique_ptr<C_AI>>& GetSuffixAIs() const noexcept {
        return suffixAIs;
    }
    [[nodiscard]] C_AI* GetPhysicsAI() const noexcept { return physicsAI.get(); }
    [[nodiscard]] C_AI* GetLifeTimeAI() const noexcept { return lifeTimeAI.get(); }
    [[nodiscard]] C_AI* GetIdentityAI() const noexcept { return identityAI.get(); }
    [[nodiscard]] C_AI* GetBillboardAI() const noexcept { return billboardAI.get(); }

    // worldMatrix and worldTrajectoryMatrix from the local ones; `recursive` for the subtree.
    void UpdateTransform(bool recursive);
    // localMatrix from a worldMatrix the caller wrote.
    void SetLocalFromWorld();
    // worldBox of the entity and its subtree (skipped, with the subtree, when not needed).
    void UpdateWorldBox();
    // effectiveVisible, pushed down the subtree.
    void UpdateVisibility();

    [[nodiscard]] Vec3 GetWorldPosition() const { return worldMatrix.GetTranslation(); }
    [[nodiscard]] Vec3 GetWorldPosition(const Vec3& point) const {
        return TransformCoord(point, worldMatrix);
    }
    [[nodiscard]] Vec3 GetTrajectoryPosition() const { return trajectoryMatrix.GetTranslation(); }
    [[nodiscard]] Vec3 GetTrajectoryPosition(const Vec3& point) const {
        return TransformCoord(point, trajectoryMatrix);
    }
    [[nodiscard]] Matrix4 GetParentWorldTrajectory() const;
    // This box merged with the direct children's (only those of the same own groups if asked).
    [[nodiscard]] Box3 GetChildrenWorldBox(bool sameGroupOnly) const;
    [[nodiscard]] Box3 GetChildrenLocalBox(bool sameGroupOnly) const;
    // First direct child with exactly this name.
    [[nodiscard]] CEntity* FindChild(std::string_view name) const;

    [[nodiscard]] uint8_t GetAlpha() const;
    void SetAlpha(uint8_t alpha, bool recursive);
    void SetColor(uint32_t argb, bool recursive);
    // Colour (0x00RRGGBB) the opaque models add while they flash from a hit; 0 ends the flash.
    void SetHitFlash(uint32_t rgb, bool recursive);

    // New top-level entity by catalogue name at offset x (this world matrix, unit axes).
    CEntity* SpawnAtSelf(std::string_view entityName, const Matrix4& offset, bool flatten);
    // SpawnAtSelf at identity, unflattened, for each name in order.
    void SpawnList(const std::vector<std::string>& names);
    // New last child by catalogue name, placed at `offset`.
    CEntity* AttachChildByName(std::string_view entityName, const Matrix4& offset);

    // Draws this entity alone (not its children).
    void Render();
    void RenderShadow();
    // Forwards a device event to the model; false when the model fails.
    [[nodiscard]] bool OnDeviceEvent(eDeviceEvent event, RenderDevice* device);

    [[nodiscard]] CModel* GetModel() const noexcept { return model.get(); }
    [[nodiscard]] CFont* GetFont() const noexcept { return font; }
    [[nodiscard]] const std::string& GetText() const noexcept { return text; }
    void SetText(std::string_view value) { text = value; }

    // Entities are ticked and rendered by identity, never copied.
    CEntity(const CEntity&) = delete;
    CEntity& operator=(const CEntity&) = delete;

    // Ids come from one process-wide counter starting at 0; tests may restart it.
    static void ResetIdCounter() noexcept;

    int32_t id;
    int32_t spawnerRootId = -1;
    std::string Name;
    Box3 localBox = kEmptyBox;
    Box3 worldBox = kEmptyBox;
    bool bNeedsWorldBB = true;
    float boundingRadius = 0.0f;
    bool bVisible = true;
    bool effectiveVisible = true;
    bool bInheritVisibility = true;
    bool bPausable = false;
    uint32_t ownHitGroups = 0;
    uint32_t collideHitGroups = 0;
    float fMass = 100.0f;
    bool bTextLabel = false;
    uint32_t dwTextColor = 0xFFFFFFFFu;
    uint32_t textFlags = kDefaultTextFlags;
    bool bViewOriented = false;
    bool bParentRelativeTransform = true;
    Matrix4 localMatrix;
    Matrix4 worldMatrix = ZeroMatrix();
    Matrix4 trajectoryMatrix;
    Matrix4 worldTrajectoryMatrix = ZeroMatrix();
    bool sortIs2D = false;
    bool sortUsesAlpha = false;
    float sortKey = 0.0f;

protected:
    // All zero: the world matrices before their first update.
    [[nodiscard]] static Matrix4 ZeroMatrix();

    // Steps of a tick, shared with CVLEntity's own order.
    void TickTrajectory();           // model frame, identity, prefix, suffix, billboard
    void TickPhysics();              // physics behaviour
    void TickTransformAndLifeTime(); // transform (not recursive), lifetime
    void TickChildren(bool honourPause);

private:
    void ReadTextLabel(const enXml& node);
    void ReadSubEntities(const enXml& node);
    void ReadAIList(const enXml& aiList, const std::string& documentName);
    void FillAIList(const enXml* list, std::vector<std::unique_ptr<C_AI>>& target, const char* listName,
                    const std::string& documentName);
    // The common end of SpawnAtSelf and AttachChildByName.
    void Place(CEntity& spawned, const Matrix4& placement) const;
    void RenderDebugBox() const;

    tModelPtr model;
    CFont* font = nullptr;
    std::string text;
    bool killed = false;
    std::unique_ptr<C_AI> identityAI;
    std::vector<std::unique_ptr<C_AI>> prefixAIs;
    std::vector<std::unique_ptr<C_AI>> suffixAIs;
    std::unique_ptr<C_AI> billboardAI;
    std::unique_ptr<C_AI> physicsAI;
    std::unique_ptr<C_AI> lifeTimeAI;
};
