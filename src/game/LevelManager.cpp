/*
 * Scrolls three egg lists each tick and turns eggs into entities as they cross the far edge of the
 * view. LoadLevel fills the lists through LoadList. LoadList reads each egg from the level XML,
 * sizes it from its entity's box, sets its trigger with ComputeTrigger, drops eggs that CanHatch
 * refuses and then sorts the list. Tick then moves the scenery, planet and episode lists, and
 * tEggList::AdvanceAndHatch calls HatchEgg for each egg past its trigger. The zone tests measure
 * spheres and entities against the same two planes ComputeTrigger uses.
 */
#include "game/LevelManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/Paths.h"
#include "data/Xml.h"
#include "data/XmlCache.h"
#include "data/XmlNamePool.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/behaviours/Lifetime.h"
#include "entities/behaviours/TransformBehaviours.h"
#include "log/DebugLog.h"
#include "platform/RenderDevice.h"
#include "render/Mesh.h"
#include "render/Model.h"

namespace {

// The Y distance an egg moves per tick. Against kPlanetStep's 0.004, this makes planets scroll 25
// times slower than scenery and episode eggs.
constexpr float kEggStep = 0.1f;
constexpr float kPlanetStep = 0.004f;
// Any radius at or below this counts as no radius in the entity zone test.
constexpr float kRadiusEpsilon = 1.19209e-7f;

// The radius of an origin-centred sphere holding the whole box, built from the largest absolute
// value on each axis. Example: vMin (-1, 0, -2) and vMax (3, 1, 1) give 3, 1 and 2, so sqrt(14),
// about 3.74.
[[nodiscard]] float BoundingRadius(const Box3& box) noexcept {
    const float ax = std::max(std::fabs(box.vMin.x), std::fabs(box.vMax.x));
    const float ay = std::max(std::fabs(box.vMin.y), std::fabs(box.vMax.y));
    const float az = std::max(std::fabs(box.vMin.z), std::fabs(box.vMax.z));
    return std::sqrt(ax * ax + ay * ay + az * az);
}

} // namespace

void tEggList::Clear() noexcept {
    m_eggs.clear();
    m_head = 0;
    m_count = 0;
    m_span = 0.0f;
}

// Restarts the ring at index 0 with every stored egg live. Append alone leaves m_count unchanged,
// so appended eggs only take part in hatching after Sort.
void tEggList::Sort() {
    m_head = 0;
    m_count = m_eggs.size();
    if (m_eggs.empty())
        return;
    // Equal keys hatch in the same tick, in file order.
    std::stable_sort(m_eggs.begin(), m_eggs.end(),
                     [](const tEgg& a, const tEgg& b) { return a.Key() > b.Key(); });
    // The front holds the largest key and the back the smallest. A looping list lowers each
    // hatched egg by their difference.
    m_span = std::fabs(m_eggs.back().Key() - m_eggs.front().Key());
}

void tEggList::AdvanceAndHatch(float step) {
    const size_t size = m_eggs.size();
    for (size_t i = 0; i < m_count; ++i)
        m_eggs[(m_head + i) % size].position.y += step;
    // A looping list whose span is 0 would put every hatched egg straight back past its trigger;
    // each of its eggs hatches at most once per tick instead.
    size_t looped = 0;
    // Keys descend from the head, so the first egg not yet past its trigger ends the pass, because
    // every egg behind it has a lower key.
    while (m_count > 0 && m_eggs[m_head].position.y > m_eggs[m_head].trigger) {
        tEgg& egg = m_eggs[m_head];
        HatchEgg(egg);
        if (m_looping) {
            // Lowering by the span gives the egg the back egg's key, so moving the head keeps the
            // ring in order. Example: with keys 0.05, -1 and -4 the span is 4.05, and the hatched
            // egg drops to key -4 at the end of the ring.
            egg.position.y -= m_span;
            m_head = (m_head + 1) % size;
            if (++looped == m_count)
                break;
        } else {
            m_head = m_head + 1;
            if (--m_count == 0)
                Clear();
        }
    }
}

bool HatchEgg(const tEgg& egg) {
    const std::string_view name =
        egg.entityName ? std::string_view(egg.entityName->text) : std::string_view();
    CEntity* entity = enEntityManager::GetInstance().CreateEntityByName(name);
    if (!entity)
        return false;
    const Matrix4 placement = BuildPlacementMatrix(egg.position, egg.rotation, Vec3{1.0f, 1.0f, 1.0f});
    entity->AddSuffixAI(std::make_unique<CAIMatrix>(entity, placement));
    entity->localMatrix = placement;
    entity->UpdateTransform(true);
    // A bonus attaches only when the entity's lifetime AI is a CAIEnemyLifeTime. For any other AI
    // the bonus is dropped with a warning, and the entity still spawns.
    if (!egg.bonus.empty()) {
        if (auto* lifeTime = dynamic_cast<CAIEnemyLifeTime*>(entity->GetLifeTimeAI()))
            lifeTime->AddBonus(egg.bonus);
        else
            CDebugLog::GetInstance().WriteLevel(2,
                                                "Warning. Tried to assign bonus to the entity \"%s\" in the "
                                                "level. It has wrong LifeTime AI. Skipped.",
                                                entity->Name.c_str());
    }
    CDebugLog::GetInstance().WriteLevel(4, "Spawned entity \"%s\" from the Egg.", entity->Name.c_str());
    return true;
}

CLevelManager::CLevelManager() = default;
CLevelManager::~CLevelManager() = default;

// The Y where the far plane through Y = 10, Z = 25, moved out by the radius, meets depth z.
// Example: z = 0 and radius 0 give 10 - 2 * 25 = -40. A radius of 0.894427 adds 1 to the bracket
// and gives -42, so larger eggs hatch earlier.
float CLevelManager::ComputeTrigger(float z, float radius) noexcept {
    return 10.0f - kFarPlaneSlope * ((25.0f - z) + radius / kFarPlaneFactor);
}

bool CLevelManager::LoadLevel(int world, int episode) {
    CDebugLog::GetInstance().WriteLevel(2, "Load level: World %i, Episode %i", world, episode);
    bool result = true;
    char name[48];
    // With episode -1 the episode list is not touched and result stays true. WarmUp runs even
    // after a failed load; it then finds the cleared list empty.
    if (episode != -1) {
        std::snprintf(name, sizeof name, "e%il%i.xml", world, episode);
        result = LoadList(m_episode, name, kEggStep);
        WarmUp();
    }
    // Scenery and planets reload only when the world changes. m_loadedWorld is recorded even when
    // either list failed, so the next episode of the same world does not retry them.
    if (world != -1 && world != m_loadedWorld) {
        // The world's backdrop only decorates it: the episode is played without a list that
        // cannot be read, rather than not at all.
        std::snprintf(name, sizeof name, "e%iland_fog.xml", world);
        if (!LoadList(m_scenery, name, kEggStep))
            CDebugLog::GetInstance().WriteLevel(1, "Warning! Scenery %s not loaded. Playing without it.",
                                                name);
        std::snprintf(name, sizeof name, "e%iland_planets.xml", world);
        if (!LoadList(m_planets, name, kPlanetStep))
            CDebugLog::GetInstance().WriteLevel(1, "Warning! Planets %s not loaded. Playing without them.",
                                                name);
        m_loadedWorld = world;
    }
    return result;
}

bool CLevelManager::CanHatch(const tEgg& egg, float step) noexcept {
    // A NaN never compares above its trigger, and an infinite value never moves, so neither can
    // hatch. Example: at y = 2^24 floats lie 2 apart, so adding 0.1 leaves y unchanged and the egg
    // is refused.
    const Vec3& p = egg.position;
    // The list moves an egg by `step` a tick; where a float's steps are coarser than that it
    // stands still, so an egg that far below its trigger, or with a trigger that far up, waits
    // for ever.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(egg.trigger) &&
           p.y + step > p.y && egg.trigger + step > egg.trigger;
}

// Clearing first makes every early return leave the list empty. A missing file gives false. A
// Level without an EggList gives true with an empty list, so an episode loaded that way is
// finished at once.
bool CLevelManager::LoadList(tEggList& list, std::string_view fileName, float step) {
    list.Clear();
    const enXml* root = XmlCache::GetInstance().Get(GetModuleFolder() + "Levels\\" + std::string(fileName));
    if (!root)
        return false;
    CDebugLog& log = CDebugLog::GetInstance();
    if (!root->NameIs("Level")) {
        log.WriteLevel(1, "Failed to load level %s -- no Level tag found.", root->GetName().c_str());
        return false;
    }
    const enXml* eggs = root->FindChild("EggList");
    if (!eggs) {
        log.WriteLevel(4, "Warning! Level %s does not contain EggList tag.", root->GetName().c_str());
        return true;
    }
    (void)EnsureSphereMesh(enEntityManager::GetInstance().GetDevice());

    enEntityManager& entities = enEntityManager::GetInstance();
    CXmlNamePool& names = CXmlNamePool::GetInstance();
    std::string text;
    for (const enXml* node = eggs->GetFirstChild(); node; node = node->GetNextSibling()) {
        tEgg egg;
        bool complete = node->GetStringAttribute("sEntityName", text);
        if (complete)
            egg.entityName = names.Intern(text);
        complete = node->GetVector3Attribute("p3Position", egg.position) && complete;
        complete = node->GetVector3Attribute("p3Rotation", egg.rotation) && complete;
        (void)node->GetStringAttribute("sBonusName", egg.bonus);
        if (!complete)
            log.WriteLevel(2, "Warning! Level %s contains egg(s) with insufficience of parameters.",
                           node->GetName().c_str());
        // An unknown name is reported by the entity manager and gives a point-sized box.
        egg.bounds = entities.GetEntityBoxByName(egg.entityName ? std::string_view(egg.entityName->text)
                                                                : std::string_view());
        egg.radius = BoundingRadius(egg.bounds);
        egg.trigger = ComputeTrigger(egg.position.z, egg.radius);
        // Such an egg would keep its episode from ever ending.
        if (!CanHatch(egg, step)) {
            log.WriteLevel(
                1, "Warning! Level %s contains an egg that can never hatch (\"%s\" at %g,%g,%g). Skipped.",
                std::string(fileName).c_str(), egg.entityName ? egg.entityName->text.c_str() : "",
                static_cast<double>(egg.position.x), static_cast<double>(egg.position.y),
                static_cast<double>(egg.position.z));
            continue;
        }
        list.Append(std::move(egg));
    }
    list.Sort();
    return true;
}

// m_warmedUp is never cleared, so each interned name is built at most once per run. Comparing
// pointers is enough because the names are interned.
void CLevelManager::WarmUp() {
    enEntityManager& entities = enEntityManager::GetInstance();
    for (size_t i = 0; i < m_episode.GetCount(); ++i) {
        const tXmlName* name = m_episode.GetEgg(i).entityName;
        if (!name || std::find(m_warmedUp.begin(), m_warmedUp.end(), name) != m_warmedUp.end())
            continue;
        m_warmedUp.push_back(name);
        // Made and dropped at once: only the caches it fills are wanted.
        delete entities.CreateEntityByName(name->text);
    }
}

void CLevelManager::ResetEggs() noexcept {
    m_scenery.Clear();
    m_planets.Clear();
    m_episode.Clear();
    m_loadedWorld = -1;
}

void CLevelManager::ClearLevel() noexcept {
    m_episode.Clear();
}

void CLevelManager::Tick() {
    // A paused game stands still: the scenery waits with its hatched tiles (which are paused
    // too), or a gap would open in the ground.
    if (enEntityManager::GetInstance().IsGamePaused())
        return;
    m_scenery.AdvanceAndHatch(kEggStep);
    m_planets.AdvanceAndHatch(kPlanetStep);
    m_episode.AdvanceAndHatch(kEggStep);
}

bool CLevelManager::EnsureSphereMesh(RenderDevice* device) {
    if (!m_sphere && device)
        (void)CreateSphereMesh(device, 1.0f, 10, 10, m_sphere);
    return m_sphere != nullptr;
}

void CLevelManager::RenderEggs(RenderDevice& device) {
    if (!EnsureSphereMesh(&device))
        return;
    // Blending with depth test and depth writes off draws the spheres over the scene and lets them
    // show through each other. The end of the method sets these states to on, on and off, whatever
    // they were before.
    device.SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device.SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    device.SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    device.SetRenderState(RenderState::ZEnable, 0u);
    device.SetRenderState(RenderState::ZWriteEnable, 0u);
    device.SetTexture(0, nullptr);
    Material material;
    material.diffuse = {0.5f, 0.5f, 0.0f, 0.4f};
    device.SetMaterial(material);
    for (const tEggList* list : {&m_planets, &m_scenery, &m_episode}) {
        for (size_t i = 0; i < list->GetCount(); ++i) {
            const tEgg& egg = list->GetEgg(i);
            Matrix4 world = Matrix4::Scaling(egg.radius, egg.radius, egg.radius);
            world.SetTranslation(egg.position);
            device.SetTransform(TransformType::World, world);
            (void)m_sphere->DrawSubset(device, 0);
        }
    }
    device.SetRenderState(RenderState::ZEnable, 1u);
    device.SetRenderState(RenderState::ZWriteEnable, 1u);
    device.SetRenderState(RenderState::AlphaBlendEnable, 0u);
}

// Each plane's bound moves by slope times r over the sine of its angle, which equals r over its
// cosine. That is a perpendicular shift of r, so the sphere's edge is tested, not its centre.
// Example at z = 0: r = 0 allows y from -40 to 5, and r = 1 allows about -42.24 to 6.02.
bool CLevelManager::IsInsideLevelZone(const Vec3& p, float r) noexcept {
    return p.y >= 10.0f - kFarPlaneSlope * ((25.0f - p.z) + r / kFarPlaneFactor) &&
           p.y <= 10.0f - kNearPlaneSlope * ((25.0f - p.z) - r / kNearPlaneFactor) && p.x >= -40.0f &&
           p.x <= 40.0f && p.z >= -1000.0f && p.z <= 1000.0f;
}

bool CLevelManager::IsEntityInsideLevelZone(const CEntity& entity, const Matrix4* matrix) {
    const Matrix4 m = matrix ? entity.worldMatrix * *matrix : entity.worldMatrix;
    // Three spheres are tried at the entity's position: its own radius when that is not
    // effectively zero, then its model's radius, or a bare point when it has no model. Children
    // are then tested recursively with their own world matrices.
    if (std::fabs(entity.boundingRadius) > kRadiusEpsilon &&
        IsInsideLevelZone(m.GetTranslation(), entity.boundingRadius))
        return true;
    if (const CModel* model = entity.GetModel()) {
        // Our models define no sphere centre of their own: the sphere sits at the origin.
        if (IsInsideLevelZone(m.GetTranslation(), model->boundingRadius))
            return true;
    } else if (IsInsideLevelZone(m.GetTranslation(), 0.0f)) {
        return true;
    }
    for (const CEntity* child = entity.GetFirstChild(); child; child = child->GetNextSibling())
        if (IsEntityInsideLevelZone(*child, matrix))
            return true;
    return false;
}

// A trapezoid in X and Y, with Z ignored: the half width grows linearly from 15 at y = 2 to 29 at
// y = -35. Example: y = -16.5 gives t = 0.5 and a half width of 22.
bool CLevelManager::IsEntityInsideShootingZone(const CEntity& entity) noexcept {
    const Vec3 p = entity.worldMatrix.GetTranslation();
    if (p.y > 2.0f || p.y < -35.0f)
        return false;
    const float t = (2.0f - p.y) / 37.0f;
    const float h = ((1.0f - t) * 30.0f + t * 58.0f) * 0.5f;
    return p.x >= -h && p.x <= h;
}
