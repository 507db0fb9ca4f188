#pragma once

// The back-buffer rectangle the stencil shadow volumes of a frame may have touched: the pass that
// then darkens every stencilled pixel needs to cover that rectangle only, and nothing at all when
// no volume was drawn (the stencil is cleared every frame, so no other pixel is stencilled).

#include <cstddef>

#include "core/Math.h"
#include "core/Singleton.h"
#include "platform/RenderTypes.h"

class RenderDevice;

class CShadowBounds : public tmSingleton<CShadowBounds> {
public:
    CShadowBounds() = default;
    CShadowBounds(const CShadowBounds&) = delete;
    CShadowBounds& operator=(const CShadowBounds&) = delete;

    // A volume about to be drawn: `count` points in object space whose hull it is, seen through
    // the device's world, view, projection and viewport.
    void AddVolume(const RenderDevice& device, const Vec3* points, size_t count);
    // The part of `viewport` the volumes since the last call may have touched, in whole pixels
    // with a margin (false, `out` untouched: none was drawn). Starts again.
    [[nodiscard]] bool Take(const Viewport& viewport, Viewport& out);

private:
    bool m_any = false;
    bool m_whole = false; // a volume reached behind the eye: its picture is unbounded
    float m_left = 0.0f, m_top = 0.0f, m_right = 0.0f, m_bottom = 0.0f;
};
