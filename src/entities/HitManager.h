#pragma once

// Collision by hit groups. Once per manager tick the hit manager lists which entities touch
// each other and which interactive flat entities lie under the mouse pointer; behaviours read
// those lists during the next entity ticks. It never reacts to a hit itself.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Box3.h"
#include "core/Math.h"
#include "core/Singleton.h"

class CEntity;

// Group bits of "sHitGroup" / "sHitsWith"; the names are the game's (gaHitManager).
namespace HitGroup {
inline constexpr uint32_t Zevezodoz = 0x1;
inline constexpr uint32_t Enemy = 0x2;
inline constexpr uint32_t Bonus = 0x4;
inline constexpr uint32_t Meteorit = 0x8;
inline constexpr uint32_t ZevezodozLaser = 0x10;
inline constexpr uint32_t EnemyLaser = 0x20;
inline constexpr uint32_t ZevezodozRocket = 0x40;
inline constexpr uint32_t EnemyRocket = 0x80;
inline constexpr uint32_t Platform = 0x100;
inline constexpr uint32_t Mouse = 0x10000;
inline constexpr uint32_t All = 0xFFFFFFFF;
} // namespace HitGroup

// One detected hit. `first` comes earlier in the hit list (or is a descendant of such a root).
// A mouse hit has the empty box, centre (mouse x, mouse y, min z of the entity's world box),
// `first` the entity and no `second`.
struct HitRecord {
    Box3 box;
    Vec3 centre;
    CEntity* first = nullptr;
    CEntity* second = nullptr;
};

class enHitManager : public tmSingletonGI<enHitManager> {
public:
    enHitManager() = default;
    ~enHitManager() override = default;

    // Splits at every ',' and ';' (no trimming) and ORs the bits of the parts.
    [[nodiscard]] uint32_t ParseGroups(std::string_view text);
    // The engine knows no group names: every name is logged as wrong and yields 0. The game's
    // manager supplies the table.
    [[nodiscard]] virtual uint32_t GetGroupBit(std::string_view name);
    // Appends a record to the hits when the two entities' groups match and their test boxes
    // (AdjustTestBox) touch (faces touching count). An override may add conditions but must
    // keep the group, visibility and box rule: detection skips pairs of trees that cannot meet
    // it.
    virtual void TestPair(CEntity& x, CEntity& y);

    // Hits of the last detection; valid until the next detection or ClearHits.
    [[nodiscard]] const std::vector<HitRecord>& GetHits() const noexcept { return m_hits; }
    // Mouse hits of the last detection, nearest (smallest z) first.
    [[nodiscard]] const std::vector<HitRecord>& GetMouseHits() const noexcept { return m_mouseHits; }
    [[nodiscard]] CEntity* GetTopMouseEntity() const noexcept;
    // True when the entity or one of its descendants is under the mouse.
    [[nodiscard]] bool IsUnderMouse(const CEntity& entity) const noexcept;

    // End of the entity manager's tick, after the removal pass: all pairs between the trees of
    // the hit-list roots (never inside one tree), in list order, A's tree outermost.
    void DetectHits(const std::vector<CEntity*>& hitEntities);
    // Then the flat entities of group "Mouse" under the pointer published in the broker node
    // "Mouse". Needs at least two active entities.
    void DetectMouseHits(const std::vector<CEntity*>& activeEntities);
    // Entities were destroyed outside the manager tick: no record may point at them.
    void ClearHits() noexcept;

protected:
    // The box an entity is tested with, from its world box: the engine takes the world box as
    // it is; the game widens it where a hit ignores an axis. Detection builds each tree's box
    // from these, so the hook must give what TestPair uses.
    virtual void AdjustTestBox(const CEntity& entity, Box3& box) const;
    // Pair test on boxes the caller may have adjusted; the group and visibility checks are done.
    void TestBoxes(CEntity& x, CEntity& y, const Box3& xBox, const Box3& yBox);
    [[nodiscard]] static bool GroupsAndVisibilityAllow(const CEntity& x, const CEntity& y) noexcept;

private:
    // A root of the hit list with the groups of the visible entities of its tree and a box
    // around their test boxes (inverted when none can hit anything).
    struct tHitTree {
        CEntity* root;
        uint32_t own;
        uint32_t collide;
        Box3 box;
    };

    void TestTrees(CEntity& a, CEntity& b);

    std::vector<HitRecord> m_hits;
    std::vector<HitRecord> m_mouseHits;
    // Work space of DetectHits, kept so that detection allocates only when the world grows.
    std::vector<tHitTree> m_trees;
};

// The game's hit manager: the group names, and enemy lasers that hit at any depth.
class gaHitManager : public tmSingletonGD<gaHitManager, enHitManager> {
public:
    gaHitManager() = default;
    ~gaHitManager() override = default;

    [[nodiscard]] uint32_t GetGroupBit(std::string_view name) override;

protected:
    // Enemy lasers hit whatever overlaps them in x and y, at any depth.
    void AdjustTestBox(const CEntity& entity, Box3& box) const override;
};
