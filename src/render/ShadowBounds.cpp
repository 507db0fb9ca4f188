#include "render/ShadowBounds.h"

#include <algorithm>
#include <cmath>

#include "platform/RenderDevice.h"

namespace {

// Pixels added on every side: the device's pixel-centre convention and rasterisation rules move
// edges by less than one pixel.
constexpr float kMargin = 2.0f;
// Below this clip w a point lies at or behind the eye.
constexpr float kMinW = 1e-4f;

} // namespace

void CShadowBounds::AddVolume(const RenderDevice& device, const Vec3* points, size_t count) {
    if (count == 0 || m_whole)
        return;
    const Matrix4 m = device.GetTransform(TransformType::World) * device.GetTransform(TransformType::View) *
                      device.GetTransform(TransformType::Projection);
    const Viewport vp = device.GetViewport();
    for (size_t i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        float clip[4];
        for (int c = 0; c < 4; ++c)
            clip[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
        // With every corner in front of the eye, the drawn (and clipped) volume lies within the
        // hull of the projected corners; otherwise its picture may reach anywhere.
        if (!(clip[3] > kMinW)) {
            m_whole = m_any = true;
            return;
        }
        const float x = float(vp.x) + (1.0f + clip[0] / clip[3]) * 0.5f * float(vp.width);
        const float y = float(vp.y) + (1.0f - clip[1] / clip[3]) * 0.5f * float(vp.height);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            m_whole = m_any = true;
            return;
        }
        if (!m_any) {
            m_left = m_right = x;
            m_top = m_bottom = y;
            m_any = true;
        }
        m_left = std::min(m_left, x);
        m_right = std::max(m_right, x);
        m_top = std::min(m_top, y);
        m_bottom = std::max(m_bottom, y);
    }
}

bool CShadowBounds::Take(const Viewport& viewport, Viewport& out) {
    const bool any = m_any, whole = m_whole;
    m_any = m_whole = false;
    if (!any)
        return false;
    out = viewport;
    if (whole)
        return true;
    const float right = float(viewport.x) + float(viewport.width);
    const float bottom = float(viewport.y) + float(viewport.height);
    const float left = std::clamp(std::floor(m_left - kMargin), float(viewport.x), right);
    const float top = std::clamp(std::floor(m_top - kMargin), float(viewport.y), bottom);
    const float r = std::clamp(std::ceil(m_right + kMargin), left, right);
    const float b = std::clamp(std::ceil(m_bottom + kMargin), top, bottom);
    if (r <= left || b <= top)
        return false; // wholly outside the viewport: no pixel was touched
    out.x = static_cast<uint32_t>(left);
    out.y = static_cast<uint32_t>(top);
    out.width = static_cast<uint32_t>(r - left);
    out.height = static_cast<uint32_t>(b - top);
    return true;
}
