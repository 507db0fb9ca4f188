#pragma once

// Math in the engine's conventions: left-handed frame, row vectors (a point is multiplied on
// the left, row 3 holds the translation, A * B applies A first).

#include <cmath>

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vec3& o) const { return !(*this == o); }
};

[[nodiscard]] constexpr float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
[[nodiscard]] constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
[[nodiscard]] inline float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }
[[nodiscard]] constexpr float LengthSq(const Vec3& v) { return Dot(v, v); }
// A zero vector stays zero rather than turning into NaNs.
[[nodiscard]] inline Vec3 Normalize(const Vec3& v) {
    float len = Length(v);
    return len > 0.0f ? v / len : Vec3{};
}

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

struct Matrix4;

struct Quaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    [[nodiscard]] static Quaternion RotationAxis(const Vec3& axis, float angle);
    // Shortest-arc rotation taking direction `from` onto direction `to`.
    [[nodiscard]] static Quaternion ShortestArc(const Vec3& from, const Vec3& to);
    // q1 * q2 applies q1 first, like matrices.
    [[nodiscard]] Quaternion operator*(const Quaternion& o) const;
    [[nodiscard]] Quaternion Normalized() const;
    [[nodiscard]] static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    // Unit quaternion of the rotation part of `m` (trace method), with w >= 0; the identity for
    // a degenerate (zero-scale) matrix.
    [[nodiscard]] static Quaternion FromRotation(const Matrix4& m);
};

struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    [[nodiscard]] static constexpr Matrix4 Identity() { return Matrix4{}; }
    [[nodiscard]] static Matrix4 Translation(float x, float y, float z);
    [[nodiscard]] static Matrix4 Translation(const Vec3& v) { return Translation(v.x, v.y, v.z); }
    [[nodiscard]] static Matrix4 Scaling(float x, float y, float z);
    [[nodiscard]] static Matrix4 RotationX(float radians);
    [[nodiscard]] static Matrix4 RotationY(float radians);
    [[nodiscard]] static Matrix4 RotationZ(float radians);
    // A zero axis gives the identity, never NaNs.
    [[nodiscard]] static Matrix4 RotationAxis(const Vec3& axis, float radians);
    [[nodiscard]] static Matrix4 RotationQuaternion(const Quaternion& q);
    [[nodiscard]] static Matrix4 LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
    [[nodiscard]] static Matrix4 PerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

    [[nodiscard]] Matrix4 operator*(const Matrix4& o) const;
    [[nodiscard]] bool operator==(const Matrix4& o) const;
    [[nodiscard]] bool operator!=(const Matrix4& o) const { return !(*this == o); }
    [[nodiscard]] Matrix4 Transposed() const;
    [[nodiscard]] float Determinant() const;
    // Returns false (and leaves `out` untouched) for a singular matrix.
    [[nodiscard]] bool Inverse(Matrix4& out) const;
    [[nodiscard]] bool IsIdentity() const { return *this == Identity(); }

    [[nodiscard]] Vec3 GetTranslation() const { return {m[3][0], m[3][1], m[3][2]}; }
    void SetTranslation(const Vec3& v) { m[3][0] = v.x; m[3][1] = v.y; m[3][2] = v.z; }
    [[nodiscard]] Vec3 GetRow(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
};

// Point transform with the homogeneous divide.
[[nodiscard]] Vec3 TransformCoord(const Vec3& v, const Matrix4& m);
// Direction transform: rotation and scale only.
[[nodiscard]] Vec3 TransformNormal(const Vec3& v, const Matrix4& m);
[[nodiscard]] Vec4 Transform(const Vec4& v, const Matrix4& m);

inline constexpr float kPi = 3.14159265358979323846f;
[[nodiscard]] constexpr float DegToRad(float degrees) { return degrees * (kPi / 180.0f); }
[[nodiscard]] constexpr float RadToDeg(float radians) { return radians * (180.0f / kPi); }
