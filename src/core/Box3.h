#pragma once

#include "core/Math.h"

// Axis-aligned box: the "b3" value of the data files (minimum x, y, z, then maximum x, y, z).
struct Box3 {
    Vec3 vMin;
    Vec3 vMax;

    constexpr Box3() = default;
    constexpr Box3(const Vec3& min_, const Vec3& max_) : vMin(min_), vMax(max_) {}
    constexpr bool operator==(const Box3& o) const { return vMin == o.vMin && vMax == o.vMax; }
    constexpr bool operator!=(const Box3& o) const { return !(*this == o); }
};
