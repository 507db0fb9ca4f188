/*
 * Carries one enemy's hit feedback. Read takes the settings. Tick is fed the summed hit points
 * each tick to start and fade the hull flash. Killed ends the flash and spawns the death burst and
 * shake. PopScore places a score label entity on the virtual screen. Across calls the only state
 * is the last hit points and the ticks of flash left. Effects named by default are skipped when
 * missing from the catalogue; names read from the node are always tried.
 */
#include "entities/behaviours/HitFeedback.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "data/Xml.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/behaviours/TransformBehaviours.h"

namespace {

// The big kill's shake by the enemy's full hit points: a heavy fighter rocks the view for about
// half a second, a boss for up to one and a half (the shake fades by 0.002 a tick).
constexpr float kShakeBase = 0.02f;
// So 400 full hit points give 0.02 + 0.02 = 0.04, and 1600 or more reach the 0.1 cap.
constexpr float kShakePerHitPoint = 0.00005f;
constexpr float kShakeMax = 0.1f;

// The screen camera's virtual screen, on which text labels are placed.
constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;

// Scales each of the three low byte channels by part/whole: 0x909090 at 2 of 4 gives 0x484848.
// Callers pass the flash time as whole, and it is above zero whenever a flash runs.
uint32_t ScaleColor(uint32_t rgb, int32_t part, int32_t whole) {
    uint32_t scaled = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t channel = (rgb >> shift) & 0xFFu;
        scaled |= (channel * static_cast<uint32_t>(part) / static_cast<uint32_t>(whole)) << shift;
    }
    return scaled;
}

// A name found in the node, even an empty one, stops being a default, so it is spawned without a
// catalogue check; an empty name still spawns nothing.
void ReadName(const enXml& node, const char* attribute, std::string& name, bool& isDefault) {
    if (node.GetStringAttribute(attribute, name))
        isDefault = false;
}

} // namespace

void tHitFeedback::Read(const enXml& node) {
    uint32_t color = 0;
    if (node.GetHexAttribute("dwHitFlashColor", color))
        m_flashColor = color & 0x00FFFFFFu;
    node.GetIntAttribute("iHitFlashTime", m_flashTime);
    node.GetIntAttribute("iBigKillHitPoints", m_bigKillHitPoints);
    // A negative shake would roll the camera the other way; a size is meant.
    if (node.GetFloatAttribute("fBigKillShake", m_bigKillShake))
        m_bigKillShake = std::max(0.0f, m_bigKillShake);
    ReadName(node, "sKillParticles", m_killParticles, m_killDefault);
    ReadName(node, "sBigKillParticles", m_bigKillParticles, m_bigKillDefault);
    ReadName(node, "sScorePop", m_scorePop, m_scorePopDefault);
}

void tHitFeedback::Tick(CEntity& owner, int32_t current) {
    // No flash on the first tick (last is -1), none for the killing hit, and none for a gain.
    const bool hurt = m_lastHitPoints >= 0 && current > 0 && current < m_lastHitPoints;
    m_lastHitPoints = current;
    // A flash time of 4 gives 4/4, 3/4, 2/4, 1/4 and 0 of the colour over five ticks, and the last
    // call clears it; a new hurting hit restarts it at full.
    if (hurt && m_flashColor != 0 && m_flashTime > 0)
        m_flashLeft = m_flashTime;
    else if (m_flashLeft > 0)
        --m_flashLeft;
    else
        return;
    owner.SetHitFlash(ScaleColor(m_flashColor, m_flashLeft, m_flashTime), true);
}

void tHitFeedback::Killed(CEntity& owner, int32_t initial) {
    if (m_flashLeft > 0) {
        m_flashLeft = 0;
        owner.SetHitFlash(0, true);
    }
    // Below the threshold the kill gets only the small burst; at or above it, the big one with a
    // shake.
    if (initial < m_bigKillHitPoints) {
        Spawn(owner, m_killParticles, m_killDefault);
        return;
    }
    Spawn(owner, m_bigKillParticles, m_bigKillDefault);
    // A read shake is clamped to at least 0, so only the default -1 uses the hit-point formula,
    // and an explicit 0 means no shake.
    const float amplitude = m_bigKillShake >= 0.0f
                                ? m_bigKillShake
                                : std::min(kShakeMax, kShakeBase + kShakePerHitPoint * static_cast<float>(initial));
    if (amplitude <= 0.0f)
        return;
    // Away from where it blew up, as a camera-hit impulse from there would push.
    const Vec3 position = owner.GetWorldPosition();
    // For example, a kill at (3, 0, 4) with amplitude 0.04 gives (-0.024, 0, 0.032); a kill at the
    // origin uses +z.
    Vec3 impulse = position == Vec3{} ? Vec3{0.0f, 0.0f, 1.0f} : Normalize(position);
    impulse = impulse * amplitude;
    impulse.x = -impulse.x;
    CCameraManager::GetInstance().AddShake(impulse);
}

void tHitFeedback::PopScore(const CEntity& owner, int32_t points) {
    if (points == 0 || m_scorePop.empty())
        return;
    enEntityManager& manager = enEntityManager::GetInstance();
    if (m_scorePopDefault && !manager.IsInCatalogue(m_scorePop))
        return;
    const CCamera& camera = CCameraManager::GetInstance().GetSceneCamera();
    const Vec3 position = owner.GetWorldPosition();
    const Vec4 clip = Transform(Vec4{position.x, position.y, position.z, 1.0f}, camera.GetView() * camera.GetProjection());
    // A w at or below zero means the point is at or behind the camera.
    if (clip.w <= 0.0f)
        return;
    // Normalised coordinates map onto the 640 by 480 screen with y flipped: (0, 0) lands at (320,
    // 240), and (1, 1) at (640, 0).
    const float x = (clip.x / clip.w + 1.0f) * 0.5f * kScreenWidth;
    const float y = (1.0f - clip.y / clip.w) * 0.5f * kScreenHeight;
    CEntity* pop = manager.CreateEntityByName(m_scorePop);
    if (!pop)
        return;
    const Matrix4 place = Matrix4::Translation(x, y, 0.0f);
    // The matrix is set directly and is also held by a suffix behaviour.
    pop->AddSuffixAI(std::make_unique<CAIMatrix>(pop, place));
    pop->localMatrix = place;
    pop->UpdateTransform(true);
    char digits[16];
    // Sixteen chars hold any int32 together with its sign.
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, points);
    pop->SetText(std::string_view(digits, static_cast<size_t>(written.ptr - digits)));
}

// Spawned at the owner with an identity offset; the returned entity is not needed.
void tHitFeedback::Spawn(CEntity& owner, const std::string& name, bool isDefault) {
    if (name.empty() || (isDefault && !enEntityManager::GetInstance().IsInCatalogue(name)))
        return;
    (void)owner.SpawnAtSelf(name, Matrix4::Identity(), false);
}
