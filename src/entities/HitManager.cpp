#include "entities/HitManager.h"

#include <algorithm>
#include <limits>

#include "log/DebugLog.h"
#include "data/Broker.h"
#include "data/XmlNamePool.h"
#include "entities/Entity.h"

namespace {

bool IsFlat(const CEntity& entity) {
    const CModel* model = entity.GetModel();
    const auto is2D = GetEntityRenderHooks().Is2D;
    return model && is2D && is2D(model);
}

bool BoxesTouch(const Box3& a, const Box3& b) noexcept {
    return a.vMin.x <= b.vMax.x && a.vMax.x >= b.vMin.x && a.vMin.y <= b.vMax.y && a.vMax.y >= b.vMin.y &&
           a.vMin.z <= b.vMax.z && a.vMax.z >= b.vMin.z;
}

// Grows `into` to take in each bound of `box`. Inverted boxes (the empty box) count with their
// bounds as they are, which keeps every touch test of the parts true of the whole; a NaN bound
// is passed over, as no part with one touches anything.
void GrowBox(Box3& into, const Box3& box) noexcept {
    const float mins[3] = {box.vMin.x, box.vMin.y, box.vMin.z};
    const float maxs[3] = {box.vMax.x, box.vMax.y, box.vMax.z};
    float* intoMins[3] = {&into.vMin.x, &into.vMin.y, &into.vMin.z};
    float* intoMaxs[3] = {&into.vMax.x, &into.vMax.y, &into.vMax.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (mins[axis] < *intoMins[axis])
            *intoMins[axis] = mins[axis];
        if (maxs[axis] > *intoMaxs[axis])
            *intoMaxs[axis] = maxs[axis];
    }
}

} // namespace

uint32_t enHitManager::ParseGroups(std::string_view text) {
    uint32_t mask = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of(",;", start);
        mask |= GetGroupBit(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return mask;
        start = end + 1;
    }
}

uint32_t enHitManager::GetGroupBit(std::string_view name) {
    CDebugLog::GetInstance().WriteLevel(1, "Error: Wrong Hit Group name met: \"%.*s\".",
                                        static_cast<int>(name.size()), name.data());
    return 0;
}

bool enHitManager::GroupsAndVisibilityAllow(const CEntity& x, const CEntity& y) noexcept {
    return ((x.ownHitGroups & y.collideHitGroups) | (x.collideHitGroups & y.ownHitGroups)) != 0 &&
           x.effectiveVisible && y.effectiveVisible;
}

void enHitManager::AdjustTestBox(const CEntity&, Box3&) const {}

void enHitManager::TestPair(CEntity& x, CEntity& y) {
    if (!GroupsAndVisibilityAllow(x, y))
        return;
    Box3 xBox = x.worldBox;
    Box3 yBox = y.worldBox;
    AdjustTestBox(x, xBox);
    AdjustTestBox(y, yBox);
    TestBoxes(x, y, xBox, yBox);
}

void enHitManager::TestBoxes(CEntity& x, CEntity& y, const Box3& xBox, const Box3& yBox) {
    if (!BoxesTouch(xBox, yBox))
        return;
    HitRecord& hit = m_hits.emplace_back();
    hit.box.vMin = {std::max(xBox.vMin.x, yBox.vMin.x), std::max(xBox.vMin.y, yBox.vMin.y),
                    std::max(xBox.vMin.z, yBox.vMin.z)};
    hit.box.vMax = {std::min(xBox.vMax.x, yBox.vMax.x), std::min(xBox.vMax.y, yBox.vMax.y),
                    std::min(xBox.vMax.z, yBox.vMax.z)};
    hit.centre = (hit.box.vMin + hit.box.vMax) * 0.5f;
    hit.first = &x;
    hit.second = &y;

    CDebugLog& log = CDebugLog::GetInstance();
    log.WriteLevel(3, "Found Hit between \"%s\" and \"%s\".", x.Name.c_str(), y.Name.c_str());
    log.WriteLevel(3, "\"%s\": OHG = 0x%x and CHG = 0x%x.", x.Name.c_str(), x.ownHitGroups,
                   x.collideHitGroups);
    log.WriteLevel(3, "\"%s\": OHG = 0x%x and CHG = 0x%x.", y.Name.c_str(), y.ownHitGroups,
                   y.collideHitGroups);
}

void enHitManager::TestTrees(CEntity& a, CEntity& b) {
    for (CEntity* x = &a; x; x = x->NextInSubtree(&a))
        for (CEntity* y = &b; y; y = y->NextInSubtree(&b))
            TestPair(*x, *y);
}

void enHitManager::DetectHits(const std::vector<CEntity*>& hitEntities) {
    m_hits.clear();
    if (hitEntities.size() < 2)
        return;
    // Two trees can only hit where some visible entity of one collides with the groups of some
    // visible entity of the other, inside a box around the test boxes of those entities; a pair
    // of trees whose unions of groups do not meet, or whose boxes do not touch, is skipped. The
    // pairs that remain are tested in full, in the same order: the records are those of testing
    // every pair.
    m_trees.clear();
    for (CEntity* root : hitEntities) {
        if (root->ownHitGroups == 0 || root->GetParent())
            continue;
        constexpr float kFar = std::numeric_limits<float>::infinity();
        tHitTree& tree = m_trees.emplace_back(tHitTree{root, 0, 0, Box3{{kFar, kFar, kFar}, {-kFar, -kFar, -kFar}}});
        for (const CEntity* e = root; e; e = e->NextInSubtree(root)) {
            if (!e->effectiveVisible || (e->ownHitGroups | e->collideHitGroups) == 0)
                continue;
            tree.own |= e->ownHitGroups;
            tree.collide |= e->collideHitGroups;
            Box3 box = e->worldBox;
            AdjustTestBox(*e, box);
            GrowBox(tree.box, box);
        }
    }
    const size_t count = m_trees.size();
    for (size_t i = 0; i < count; ++i) {
        const tHitTree& a = m_trees[i];
        for (size_t j = i + 1; j < count; ++j) {
            const tHitTree& b = m_trees[j];
            if (((a.own & b.collide) | (a.collide & b.own)) != 0 && BoxesTouch(a.box, b.box))
                TestTrees(*a.root, *b.root);
        }
    }
}

void enHitManager::DetectMouseHits(const std::vector<CEntity*>& activeEntities) {
    m_mouseHits.clear();
    if (activeEntities.size() < 2)
        return;
    const enXml* mouse = CBroker::GetInstance().FindNode("Mouse");
    bool visible = false;
    float mx = 0.0f, my = 0.0f;
    if (!mouse || !mouse->GetBoolSubParameter("bVisible", visible) || !visible ||
        !mouse->GetFloatSubParameter("fXPosition", mx) || !mouse->GetFloatSubParameter("fYPosition", my))
        return;

    for (CEntity* entity : activeEntities) {
        if ((entity->ownHitGroups & HitGroup::Mouse) == 0 || !entity->effectiveVisible || !IsFlat(*entity))
            continue;
        const Box3& box = entity->worldBox;
        if (mx < box.vMin.x || mx > box.vMax.x || my < box.vMin.y || my > box.vMax.y)
            continue;
        HitRecord& hit = m_mouseHits.emplace_back();
        hit.box = kEmptyBox;
        hit.centre = {mx, my, box.vMin.z};
        hit.first = entity;
    }

    // Stable insertion sort by depth: the element drawn on top (smallest z) first. The list is a
    // handful of controls, and this needs no scratch memory.
    for (size_t i = 1; i < m_mouseHits.size(); ++i) {
        const HitRecord hit = m_mouseHits[i];
        size_t j = i;
        for (; j > 0 && m_mouseHits[j - 1].centre.z > hit.centre.z; --j)
            m_mouseHits[j] = m_mouseHits[j - 1];
        m_mouseHits[j] = hit;
    }
    if (!m_mouseHits.empty())
        CDebugLog::GetInstance().WriteLevel(3, "%i mouse hit(s) found.",
                                            static_cast<int>(m_mouseHits.size()));
}

CEntity* enHitManager::GetTopMouseEntity() const noexcept {
    return m_mouseHits.empty() ? nullptr : m_mouseHits.front().first;
}

bool enHitManager::IsUnderMouse(const CEntity& entity) const noexcept {
    for (const HitRecord& hit : m_mouseHits)
        for (const CEntity* e = hit.first; e; e = e->GetParent())
            if (e == &entity)
                return true;
    return false;
}

void enHitManager::ClearHits() noexcept {
    m_hits.clear();
    m_mouseHits.clear();
}

uint32_t gaHitManager::GetGroupBit(std::string_view name) {
    static constexpr struct {
        const char* name;
        uint32_t bit;
    } kGroups[] = {
        {"Zevezodoz", HitGroup::Zevezodoz},
        {"Enemy", HitGroup::Enemy},
        {"Bonus", HitGroup::Bonus},
        {"Meteorit", HitGroup::Meteorit},
        {"Zevezodoz Laser", HitGroup::ZevezodozLaser},
        {"Enemy Laser", HitGroup::EnemyLaser},
        {"Zevezodoz Rocket", HitGroup::ZevezodozRocket},
        {"Enemy Rocket", HitGroup::EnemyRocket},
        {"Platform", HitGroup::Platform},
        {"Mouse", HitGroup::Mouse},
        {"All", HitGroup::All},
    };
    for (const auto& group : kGroups)
        if (EqualsNoCase(name, group.name))
            return group.bit;
    return enHitManager::GetGroupBit(name);
}

void gaHitManager::AdjustTestBox(const CEntity& entity, Box3& box) const {
    // Enemy lasers are flat sheets of the playing field: they hit whatever overlaps in x and y.
    if (entity.ownHitGroups == HitGroup::EnemyLaser) {
        box.vMin.z = -100.0f;
        box.vMax.z = 100.0f;
    }
}

namespace {
// The engine asks enHitManager for its hit manager and gets the game's, which knows the groups.
const bool s_gameHitManagerInstalled = (gaHitManager::Install(), true);
} // namespace
