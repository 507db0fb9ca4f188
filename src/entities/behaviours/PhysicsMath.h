#pragma once

// Small pieces shared by the physics behaviours: forward directions, group attributes, turns and
// easing of orientations, and the object an entity belongs to.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Math.h"

class CEntity;
class enXml;

// Forward of ships and shots: the negated Y axis (row 1) of `m`.
[[nodiscard]] inline Vec3 ForwardOf(const Matrix4& m) {
    return -m.GetRow(1);
}

// The hit-group mask named by a text attribute; 0 (matching nothing) when it is absent.
[[nodiscard]] uint32_t ReadGroupsAttribute(const enXml& node, std::string_view attribute);
// Appends the names of a list attribute cut at ',' and ';' (nothing when it is absent).
void ReadNameListAttribute(const enXml& node, std::string_view attribute, std::vector<std::string>& names);

// The rotation taking direction `from` onto direction `to` by the shortest arc (identity when
// either is zero).
[[nodiscard]] Matrix4 ShortestArcMatrix(const Vec3& from, const Vec3& to);
// Replaces the rotation part of `m` by the spherical interpolation, at `t`, from its present
// rotation to `target`; any scale in it is lost, the translation stays.
void EaseTowards(Matrix4& m, const Quaternion& target, float t);
// Each axis row of `m` rescaled to `length` (a zero row stays zero).
void SetAxisLengths(Matrix4& m, float length);

// The root of `entity`'s tree.
[[nodiscard]] CEntity* RootOf(CEntity* entity) noexcept;
// The topmost entity reached from `entity` through parents of the same own groups: the whole
// object rather than the part.
[[nodiscard]] CEntity* WholeObjectOf(CEntity* entity) noexcept;
