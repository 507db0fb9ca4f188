#pragma once

// The lights lit models receive: static lights registered by the application frame (the white
// directional light of the options) and up to seven short-lived dynamic point lights (explosions,
// muzzle flashes) that fade in, hold and fade out tick by tick. Each lit model asks the manager
// to load the device's light slots just before it is drawn.

#include <array>
#include <cstdint>
#include <vector>

#include "core/Singleton.h"
#include "platform/RenderTypes.h"

class RenderDevice;

class CLightManager : public tmSingleton<CLightManager> {
public:
    static constexpr int kMaxDynamicLights = 7;

    struct tDynamicLight {
        Light light;
        float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f; // base colour; the alpha is never scaled
        int32_t fadeIn = 0, hold = 0, fadeOut = 0;    // ticks
        int32_t age = 0;                              // ticks since added
    };

    CLightManager() = default;
    CLightManager(const CLightManager&) = delete;
    CLightManager& operator=(const CLightManager&) = delete;

    // Drops every static and dynamic light (device restore).
    void Clear() noexcept;
    // `light` stays owned by the caller and must outlive its registration (until Clear).
    void AddStaticLight(const Light& light);
    // A point light at (-x, y, z): the device light's x runs opposite to the world's. When seven
    // are held, the one with the smallest weight goes first.
    void AddDynamicLight(const Vec3& position, const ColorValue& color, float range, int32_t fadeIn,
                         int32_t hold, int32_t fadeOut) noexcept;
    // Ages the dynamic lights by one tick; those past their lifetime go.
    void Tick() noexcept;
    // Loads the light slots for the model about to be drawn: static lights from slot 0, then the
    // dynamic ones oldest first, and switches off the slots after them.
    void Apply(RenderDevice& device, bool useStatic, bool useDynamic) const;

    [[nodiscard]] int GetDynamicCount() const noexcept { return m_dynamicCount; }
    [[nodiscard]] const tDynamicLight& GetDynamic(int i) const noexcept { return m_dynamic[i]; }
    [[nodiscard]] size_t GetStaticCount() const noexcept { return m_static.size(); }

    // Intensity factor at `age`: ramps up over fade-in, 1 while held, ramps down over fade-out.
    [[nodiscard]] static float Intensity(const tDynamicLight& entry) noexcept;

private:
    static void UpdateColor(tDynamicLight& entry) noexcept;
    void RemoveDynamic(int index) noexcept;

    std::vector<const Light*> m_static;
    std::array<tDynamicLight, kMaxDynamicLights> m_dynamic{};
    int m_dynamicCount = 0;
};
