/*
 * Keeps one health bar entity per damaged object. ShowHealthBar either restarts the display count
 * of the object's existing bar, or creates a "Health Bar" entity, gives its physics the object and
 * records the pair in the shared static register. Each tick the physics hides the bar, and shows
 * it again only while its count runs and the object is present, unkilled and above zero hit
 * points; it then stretches the bar to the object's width and shrinks the "Bar" child. A bar's
 * destructor removes the object's entry, so a later hit on that object creates a new bar.
 */
#include "entities/behaviours/HealthBar.h"

#include <algorithm>
#include <cmath>

#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"
#include "entities/behaviours/PhysicsMath.h"
#include "log/DebugLog.h"

// One entry per object that has a bar; ShowHealthBar reads and extends it, and bar destructors
// prune it.
std::vector<CAIHealthBarPhysics::tRegistration> CAIHealthBarPhysics::s_register;

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

float Width(const Box3& box) {
    return std::fabs(box.vMax.x - box.vMin.x);
}

} // namespace

CAIHealthBarPhysics::CAIHealthBarPhysics(const enXml& node) : C_AI(node) {
    node.GetIntAttribute("iTimeToShow", m_timeToShow);
}

CAIHealthBarPhysics::~CAIHealthBarPhysics() {
    const enEntityManager* manager = enEntityManager::PeekInstance();
    const int32_t targetId = m_targetId;
    // With no manager left every entry is dropped; otherwise an entry also goes once its object id
    // or bar id is absent, which clears entries left by bars killed elsewhere.
    s_register.erase(std::remove_if(s_register.begin(), s_register.end(),
                                    [manager, targetId](const tRegistration& r) {
                                        return r.targetId == targetId || !manager ||
                                               !manager->IsEntityIdPresent(r.targetId) ||
                                               !manager->IsEntityIdPresent(r.barId);
                                    }),
                     s_register.end());
}

void CAIHealthBarPhysics::SetTarget(CEntity* target) noexcept {
    m_target = target;
    m_targetId = target ? target->id : -1;
}

void CAIHealthBarPhysics::Tick() {
    if (!entity)
        return;
    // Hidden first, so every early return below leaves the bar unseen for this tick.
    entity->bVisible = false;
    entity->UpdateVisibility();
    // With the default of 300, the bar lives 300 ticks after the last restart and dies on the next
    // one; RestartDisplay sets the count back to 0.
    if (m_counter >= m_timeToShow) {
        entity->Kill();
        return;
    }
    ++m_counter;
    // Without a target the bar keeps counting but stays hidden.
    if (!m_target)
        return;
    // The id is checked first: only a present id proves the pointer still names the object.
    if (!enEntityManager::GetInstance().IsEntityIdPresent(m_targetId) || m_target->IsKilled()) {
        entity->Kill();
        return;
    }
    int32_t current = 0;
    int32_t initial = 0;
    GetHitPoints(m_target, current, initial, false);
    if (current < 1) {
        entity->Kill();
        return;
    }
    entity->bVisible = true;
    entity->UpdateVisibility();

    const Box3 world = m_target->GetChildrenWorldBox(true);
    const Box3 local = m_target->GetChildrenLocalBox(true);
    float barWidth = Width(entity->localBox);
    // A bar with a near-zero width gets a huge divisor instead, so the stretch comes out near zero
    // rather than dividing by zero.
    if (barWidth < kEpsilon)
        barWidth = 3.4028235e38f;
    Matrix4 placement = entity->trajectoryMatrix;
    // Scales the bar's x row so its width matches the object's local width: a 2-wide bar over a
    // 6-wide object gets a stretch of 3.
    const float stretch = Width(local) / barWidth;
    for (int j = 0; j < 3; ++j)
        placement.m[0][j] *= stretch;
    // Centred over the object in x, at the lowest y and greatest z of its world box.
    placement.SetTranslation({(world.vMin.x + world.vMax.x) * 0.5f, world.vMin.y, world.vMax.z});
    entity->localMatrix = placement;

    CEntity* fill = entity->FindChild("Bar");
    // With zero full hit points there is no ratio, so the fill keeps its last matrix.
    if (!fill || initial == 0)
        return;
    // For example, 30 of 120 hit points gives 0.25: a fill 2 wide is scaled to 0.5 and moved 0.75
    // in x, half the width it lost.
    const float ratio = std::clamp(static_cast<float>(current) / static_cast<float>(initial), 0.0f, 1.0f);
    Matrix4 fillMatrix = Matrix4::Scaling(ratio, 1.0f, 1.0f);
    fillMatrix.SetTranslation({Width(fill->localBox) * (1.0f - ratio) * 0.5f, 0.0f, 0.0f});
    fill->localMatrix = fillMatrix;
}

void ShowHealthBar(CEntity& damaged) {
    CEntity* target = WholeObjectOf(&damaged);
    enEntityManager& manager = enEntityManager::GetInstance();
    // Bars are keyed by the whole object, so hits on any of its parts share one bar; a found entry
    // ends the search even when its bar is gone.
    for (const CAIHealthBarPhysics::tRegistration& r : CAIHealthBarPhysics::s_register) {
        if (r.targetId != target->id)
            continue;
        if (manager.IsEntityIdPresent(r.barId))
            if (auto* physics = dynamic_cast<CAIHealthBarPhysics*>(r.bar->GetPhysicsAI()))
                physics->RestartDisplay();
        return;
    }
    CEntity* bar = manager.CreateEntityByName("Health Bar");
    if (!bar)
        return;
    auto* physics = dynamic_cast<CAIHealthBarPhysics*>(bar->GetPhysicsAI());
    if (!physics) {
        // A bar nothing keeps track of would stay for good, one more with every hit.
        CDebugLog::GetInstance().WriteLevel(
            2, "Warning: \"Health Bar\" has no CAIHealthBarPhysics; no health bar is shown.");
        bar->Kill();
        return;
    }
    physics->SetTarget(target);
    // The entry keeps the bar pointer, which is used only after the bar's id is checked as
    // present.
    CAIHealthBarPhysics::s_register.push_back({target->id, bar->id, bar});
}
