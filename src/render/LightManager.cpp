/*
 * Keeps two light lists for the render device: borrowed pointers to static lights, and a fixed
 * array of timed point lights kept oldest first. AddDynamicLight appends a light, evicting one
 * when the array is full. Tick ages every entry once and drops the expired ones. UpdateColor
 * rescales each base colour by Intensity, and Apply writes the static lights, then the dynamic
 * ones, then switches off the remaining slots.
 */
#include "render/LightManager.h"

#include <algorithm>
#include <cmath>

#include "platform/RenderDevice.h"

// Only the pointers go; the Light objects stay with their owners.
void CLightManager::Clear() noexcept {
    m_static.clear();
    m_dynamicCount = 0;
}

void CLightManager::AddStaticLight(const Light& light) {
    // The address is stored, so later changes to the caller's Light show up in Apply.
    m_static.push_back(&light);
}

// Example with fadeIn 10, hold 5 and fadeOut 20: age 5 gives 0.5, ages 10 to 15 give 1, age 25
// gives 1 - 10/20 = 0.5 and age 35 gives 0.
float CLightManager::Intensity(const tDynamicLight& entry) noexcept {
    const int32_t age = entry.age;
    // The guards below also keep each division away from a zero duration.
    if (age < entry.fadeIn)
        return static_cast<float>(age) / static_cast<float>(entry.fadeIn);
    // The <= keeps age fadeIn + hold at full strength, and a zero fadeIn sends age 0 straight
    // here.
    if (age <= entry.fadeIn + entry.hold)
        return 1.0f;
    if (age < entry.fadeIn + entry.hold + entry.fadeOut)
        return 1.0f - static_cast<float>(age - entry.fadeIn - entry.hold) / static_cast<float>(entry.fadeOut);
    return 0.0f;
}

// Only r, g and b are scaled; alpha stays at its base value.
void CLightManager::UpdateColor(tDynamicLight& entry) noexcept {
    const float k = Intensity(entry);
    const ColorValue color{k * entry.r, k * entry.g, k * entry.b, entry.a};
    entry.light.diffuse = color;
    entry.light.specular = color;
    entry.light.ambient = color;
}

void CLightManager::RemoveDynamic(int index) noexcept {
    // Later entries shift down one place, so the remaining lights keep their order of addition;
    // index must be below m_dynamicCount.
    std::move(m_dynamic.begin() + index + 1, m_dynamic.begin() + m_dynamicCount, m_dynamic.begin() + index);
    --m_dynamicCount;
}

void CLightManager::AddDynamicLight(const Vec3& position, const ColorValue& color, float range,
                                    int32_t fadeIn, int32_t hold, int32_t fadeOut) noexcept {
    if (m_dynamicCount == kMaxDynamicLights) {
        int weakest = 0;
        float weakestWeight = 0.0f;
        for (int i = 0; i < m_dynamicCount; ++i) {
            tDynamicLight& entry = m_dynamic[i];
            // Colours are refreshed before they are weighed.
            UpdateColor(entry);
            const float a = entry.light.ambient.a;
            const float x = entry.light.position.x;
            const float y = entry.light.position.y;
            const float weight = entry.light.range * std::sqrt(a * a + x * x + y * y);
            // Strictly smaller: on equal weights the older light goes.
            if (i == 0 || weight < weakestWeight) {
                weakest = i;
                weakestWeight = weight;
            }
        }
        RemoveDynamic(weakest);
    }

    tDynamicLight entry;
    entry.light = Light{};
    entry.light.type = LightType::Point;
    entry.light.direction = Vec3();
    entry.light.position = Vec3(-position.x, position.y, position.z);
    entry.light.diffuse = color;
    entry.light.specular = color;
    entry.light.ambient = color;
    entry.light.range = range;
    entry.light.attenuation0 = 1.0f;
    entry.r = color.r;
    entry.g = color.g;
    entry.b = color.b;
    entry.a = color.a;
    entry.fadeIn = fadeIn;
    entry.hold = hold;
    entry.fadeOut = fadeOut;
    entry.age = 0;
    UpdateColor(entry);
    m_dynamic[m_dynamicCount++] = entry;
}

void CLightManager::Tick() noexcept {
    int i = 0;
    // After a removal i does not advance, because the next entry has just shifted into slot i.
    while (i < m_dynamicCount) {
        tDynamicLight& entry = m_dynamic[i];
        ++entry.age;
        if (entry.age < entry.fadeIn + entry.hold + entry.fadeOut) {
            UpdateColor(entry);
            ++i;
        } else {
            RemoveDynamic(i);
        }
    }
}

void CLightManager::Apply(RenderDevice& device, bool useStatic, bool useDynamic) const {
    // The device has no slots beyond kMaxLights whatever its capabilities claim.
    const uint32_t n = std::min<uint32_t>(device.GetDeviceCaps().maxActiveLights, kMaxLights);
    uint32_t c = 0;
    if (useStatic) {
        // Static lights beyond the device's slots cannot be set; they are dropped, not set out of range.
        for (size_t i = 0; i < m_static.size() && i < n; ++i) {
            device.SetLight(static_cast<uint32_t>(i), *m_static[i]);
            device.LightEnable(static_cast<uint32_t>(i), true);
        }
        c = static_cast<uint32_t>(m_static.size());
        // Example with 8 slots: 3 static lights leave slots 3 to 7 for dynamic ones; with 8 or
        // more static lights nothing further is set or switched off.
        if (c >= n)
            return;
    }
    if (useDynamic) {
        for (int i = 0; i < m_dynamicCount && c + static_cast<uint32_t>(i) < n; ++i) {
            const uint32_t slot = c + static_cast<uint32_t>(i);
            device.SetLight(slot, m_dynamic[i].light);
            device.LightEnable(slot, true);
        }
        c += static_cast<uint32_t>(m_dynamicCount);
    }
    // When the dynamic count pushes c past n, this loop runs zero times.
    for (uint32_t slot = c; slot < n; ++slot)
        device.LightEnable(slot, false);
}
