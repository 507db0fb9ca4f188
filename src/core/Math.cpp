/*
 * Implements the matrix builders, products, inverse, vector transforms and quaternion operations
 * in the row-vector convention that Math.h declares. Each builder starts from the default Matrix4,
 * which is the identity, and sets only the entries it needs. Determinant and Inverse share the
 * Minors expansion. RotationQuaternion and FromRotation convert between the two rotation forms
 * with the same layout.
 */
#include "core/Math.h"

#include <cmath>
#include <limits>

Matrix4 Matrix4::Translation(float x, float y, float z) {
    // The default Matrix4 is the identity, so only the translation row needs writing.
    Matrix4 r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix4 Matrix4::Scaling(float x, float y, float z) {
    Matrix4 r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

Matrix4 Matrix4::RotationX(float a) {
    Matrix4 r;
    float c = std::cos(a), s = std::sin(a);
    // For row vectors, y' = y·c − z·s and z' = y·s + z·c. With a = π/2, the point (0,1,0) goes to
    // (0,0,1).
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix4 Matrix4::RotationY(float a) {
    Matrix4 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix4 Matrix4::RotationZ(float a) {
    Matrix4 r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix4 Matrix4::RotationAxis(const Vec3& axis, float a) {
    Vec3 v = Normalize(axis);
    // Normalize returns the zero vector for a zero axis, and that case is caught here.
    if (v == Vec3{})
        return Identity();
    float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    Matrix4 r;
    // The axis-angle (Rodrigues) rotation, laid out for row vectors as the transpose of the
    // column-vector form.
    r.m[0][0] = t * v.x * v.x + c;
    r.m[0][1] = t * v.x * v.y + s * v.z;
    r.m[0][2] = t * v.x * v.z - s * v.y;
    r.m[1][0] = t * v.x * v.y - s * v.z;
    r.m[1][1] = t * v.y * v.y + c;
    r.m[1][2] = t * v.y * v.z + s * v.x;
    r.m[2][0] = t * v.x * v.z + s * v.y;
    r.m[2][1] = t * v.y * v.z - s * v.x;
    r.m[2][2] = t * v.z * v.z + c;
    return r;
}

Matrix4 Matrix4::RotationQuaternion(const Quaternion& q) {
    Matrix4 r;
    // The result is a pure rotation only for a unit q, and q is not normalized here.
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.m[0][0] = 1.0f - 2.0f * (yy + zz);
    r.m[0][1] = 2.0f * (xy + wz);
    r.m[0][2] = 2.0f * (xz - wy);
    r.m[1][0] = 2.0f * (xy - wz);
    r.m[1][1] = 1.0f - 2.0f * (xx + zz);
    r.m[1][2] = 2.0f * (yz + wx);
    r.m[2][0] = 2.0f * (xz + wy);
    r.m[2][1] = 2.0f * (yz - wx);
    r.m[2][2] = 1.0f - 2.0f * (xx + yy);
    return r;
}

Matrix4 Matrix4::LookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    // If up is parallel to the view direction, Cross gives zero and Normalize keeps it zero, so
    // the x and y axes come out as zero.
    Vec3 zaxis = Normalize(at - eye);
    Vec3 xaxis = Normalize(Cross(up, zaxis));
    Vec3 yaxis = Cross(zaxis, xaxis);
    Matrix4 r;
    r.m[0][0] = xaxis.x; r.m[0][1] = yaxis.x; r.m[0][2] = zaxis.x; r.m[0][3] = 0.0f;
    r.m[1][0] = xaxis.y; r.m[1][1] = yaxis.y; r.m[1][2] = zaxis.y; r.m[1][3] = 0.0f;
    r.m[2][0] = xaxis.z; r.m[2][1] = yaxis.z; r.m[2][2] = zaxis.z; r.m[2][3] = 0.0f;
    // The translation row moves eye to the origin of view space.
    r.m[3][0] = -Dot(xaxis, eye);
    r.m[3][1] = -Dot(yaxis, eye);
    r.m[3][2] = -Dot(zaxis, eye);
    r.m[3][3] = 1.0f;
    return r;
}

Matrix4 Matrix4::PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    // For example, fovY = π/2 gives tan(π/4) = 1 and so yScale = 1; with aspect 2, xScale = 0.5.
    float yScale = 1.0f / std::tan(fovY * 0.5f);
    float xScale = yScale / aspect;
    Matrix4 r;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    // m[2][3] = 1 copies view z into w. After the divide, z = zn maps to depth 0 and z = zf maps
    // to (zf·(zf−zn)/(zf−zn))/zf = 1.
    r.m[2][2] = zf / (zf - zn);
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zn * zf / (zf - zn);
    r.m[3][3] = 0.0f;
    return r;
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    Matrix4 r;
    // Row i of this times column j of o. With row vectors, the product applies this first.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j] + m[i][3] * o.m[3][j];
    return r;
}

// Compares floats exactly with no tolerance, and IsIdentity depends on that.
bool Matrix4::operator==(const Matrix4& o) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != o.m[i][j])
                return false;
    return true;
}

Matrix4 Matrix4::Transposed() const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m[j][i];
    return r;
}

namespace {
// Cofactor expansion over 2x2 sub-determinants; shared by Determinant and Inverse.
struct Minors {
    // The s values are 2x2 determinants from rows 0 and 1, and the c values are the complementary
    // 2x2 determinants from rows 2 and 3.
    float s0, s1, s2, s3, s4, s5, c5, c4, c3, c2, c1, c0;
    explicit Minors(const float (&a)[4][4]) {
        s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
        s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
        s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
        s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
        s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
        s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
        c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
        c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
        c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
        c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
        c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
        c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    }
    // Laplace expansion by complementary minors: each s term is paired with the c minor built from
    // the other two columns.
    float Det() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};
} // namespace

float Matrix4::Determinant() const { return Minors(m).Det(); }

bool Matrix4::Inverse(Matrix4& out) const {
    const Minors n(m);
    float det = n.Det();
    // Only an exact zero or a non-finite determinant is refused. A tiny finite determinant still
    // gives an inverse, with very large entries.
    if (det == 0.0f || !std::isfinite(det))
        return false;
    float inv = 1.0f / det;
    const auto& a = m;
    Matrix4 r;
    // Each entry is the adjugate element, a cofactor built from the shared minors, scaled by
    // 1/det.
    r.m[0][0] = (a[1][1] * n.c5 - a[1][2] * n.c4 + a[1][3] * n.c3) * inv;
    r.m[0][1] = (-a[0][1] * n.c5 + a[0][2] * n.c4 - a[0][3] * n.c3) * inv;
    r.m[0][2] = (a[3][1] * n.s5 - a[3][2] * n.s4 + a[3][3] * n.s3) * inv;
    r.m[0][3] = (-a[2][1] * n.s5 + a[2][2] * n.s4 - a[2][3] * n.s3) * inv;
    r.m[1][0] = (-a[1][0] * n.c5 + a[1][2] * n.c2 - a[1][3] * n.c1) * inv;
    r.m[1][1] = (a[0][0] * n.c5 - a[0][2] * n.c2 + a[0][3] * n.c1) * inv;
    r.m[1][2] = (-a[3][0] * n.s5 + a[3][2] * n.s2 - a[3][3] * n.s1) * inv;
    r.m[1][3] = (a[2][0] * n.s5 - a[2][2] * n.s2 + a[2][3] * n.s1) * inv;
    r.m[2][0] = (a[1][0] * n.c4 - a[1][1] * n.c2 + a[1][3] * n.c0) * inv;
    r.m[2][1] = (-a[0][0] * n.c4 + a[0][1] * n.c2 - a[0][3] * n.c0) * inv;
    r.m[2][2] = (a[3][0] * n.s4 - a[3][1] * n.s2 + a[3][3] * n.s0) * inv;
    r.m[2][3] = (-a[2][0] * n.s4 + a[2][1] * n.s2 - a[2][3] * n.s0) * inv;
    r.m[3][0] = (-a[1][0] * n.c3 + a[1][1] * n.c1 - a[1][2] * n.c0) * inv;
    r.m[3][1] = (a[0][0] * n.c3 - a[0][1] * n.c1 + a[0][2] * n.c0) * inv;
    r.m[3][2] = (-a[3][0] * n.s3 + a[3][1] * n.s1 - a[3][2] * n.s0) * inv;
    r.m[3][3] = (a[2][0] * n.s3 - a[2][1] * n.s1 + a[2][2] * n.s0) * inv;
    out = r;
    return true;
}

Vec4 Transform(const Vec4& v, const Matrix4& a) {
    // Component j is the dot product of v with column j of a.
    return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0] + v.w * a.m[3][0],
            v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1] + v.w * a.m[3][1],
            v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2] + v.w * a.m[3][2],
            v.x * a.m[0][3] + v.y * a.m[1][3] + v.z * a.m[2][3] + v.w * a.m[3][3]};
}

Vec3 TransformCoord(const Vec3& v, const Matrix4& a) {
    Vec4 r = Transform(Vec4{v.x, v.y, v.z, 1.0f}, a);
    // The divide is skipped when w is 1, where it would change nothing, and when w is 0, where the
    // undivided x, y, z are returned.
    if (r.w != 0.0f && r.w != 1.0f)
        return {r.x / r.w, r.y / r.w, r.z / r.w};
    return {r.x, r.y, r.z};
}

Vec3 TransformNormal(const Vec3& v, const Matrix4& a) {
    // Row 3 is ignored, so translation never moves a direction. Non-uniform scale is applied as it
    // stands, with no inverse-transpose.
    return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0],
            v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1],
            v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2]};
}

Quaternion Quaternion::RotationAxis(const Vec3& axis, float angle) {
    Vec3 v = Normalize(axis);
    // A zero axis gives the default quaternion, which is the identity since w = 1.
    if (v == Vec3{})
        return {};
    // Half-angle form. For angle π, s = 1 and w = cos(π/2) = 0.
    float s = std::sin(angle * 0.5f);
    return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

Quaternion Quaternion::ShortestArc(const Vec3& from, const Vec3& to) {
    Vec3 a = Normalize(from), b = Normalize(to);
    if (a == Vec3{} || b == Vec3{})
        return {};
    float d = Dot(a, b);
    // Directions within 1e-6 of parallel need no turn.
    if (d >= 1.0f - 1e-6f)
        return {};
    if (d <= -1.0f + 1e-6f) {
        // Opposite directions: turn half way round any axis perpendicular to `from`.
        Vec3 axis = Cross(Vec3{1, 0, 0}, a);
        if (LengthSq(axis) < 1e-6f)
            axis = Cross(Vec3{0, 1, 0}, a);
        return RotationAxis(axis, kPi);
    }
    Vec3 c = Cross(a, b);
    // s equals 2·cos of the half angle. From x to y: d = 0, c = (0,0,1), s = √2, giving (0, 0,
    // 0.707, 0.707), a quarter turn about z.
    float s = std::sqrt((1.0f + d) * 2.0f);
    return Quaternion{c.x / s, c.y / s, c.z / s, s * 0.5f}.Normalized();
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
    // Applying *this first, then o: the product o (x) this in Hamilton order.
    const Quaternion& p = o;
    const Quaternion& q = *this;
    // The Hamilton product p·q with p = o, so q acts first.
    return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
            p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
            p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

Quaternion Quaternion::Normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    // A zero quaternion falls back to the identity instead of dividing by zero.
    if (len <= 0.0f)
        return {};
    return {x / len, y / len, z / len, w / len};
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b0, float t) {
    // Straight weights only for the very same orientation, where there is no arc to divide by:
    // any other pair, however close, turns at an even rate along its arc. Double keeps the sine
    // of a tiny arc exact enough for that.
    double sign = 1.0;
    double d = static_cast<double>(a.x) * b0.x + static_cast<double>(a.y) * b0.y +
               static_cast<double>(a.z) * b0.z + static_cast<double>(a.w) * b0.w;
    // q and −q are the same rotation. Flipping the sign of the dot product makes the path take the
    // shorter of the two arcs.
    if (d < 0.0) {
        d = -d;
        sign = -1.0;
    }
    const double u = t;
    double ka = 1.0 - u, kb = u;
    // Example: d = 0 gives θ = π/2 and s = 1, so at t = 0.5 both weights are sin(π/4) ≈ 0.707.
    if (1.0 - d >= std::numeric_limits<double>::epsilon()) {
        const double theta = std::acos(d);
        const double s = std::sin(theta);
        ka = std::sin((1.0 - u) * theta) / s;
        kb = std::sin(u * theta) / s;
    }
    // The sign goes on b's weight instead of negating b's components.
    kb *= sign;
    const auto mix = [ka, kb](float p, float q) { return static_cast<float>(p * ka + q * kb); };
    // Renormalizing removes the drift left by float rounding.
    return Quaternion{mix(a.x, b0.x), mix(a.y, b0.y), mix(a.z, b0.z), mix(a.w, b0.w)}.Normalized();
}

Quaternion Quaternion::FromRotation(const Matrix4& m) {
    Quaternion q;
    const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    // When the trace is positive, w is the largest component and s cannot be near zero. Otherwise
    // the largest diagonal entry picks the branch for the same reason. For the identity, trace = 3
    // and s = 4, giving (0,0,0,1).
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m.m[1][2] - m.m[2][1]) / s, (m.m[2][0] - m.m[0][2]) / s, (m.m[0][1] - m.m[1][0]) / s,
             0.25f * s};
    } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2.0f;
        q = {0.25f * s, (m.m[0][1] + m.m[1][0]) / s, (m.m[2][0] + m.m[0][2]) / s,
             (m.m[1][2] - m.m[2][1]) / s};
    } else if (m.m[1][1] > m.m[2][2]) {
        const float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2.0f;
        q = {(m.m[0][1] + m.m[1][0]) / s, 0.25f * s, (m.m[1][2] + m.m[2][1]) / s,
             (m.m[2][0] - m.m[0][2]) / s};
    } else {
        const float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2.0f;
        q = {(m.m[2][0] + m.m[0][2]) / s, (m.m[1][2] + m.m[2][1]) / s, 0.25f * s,
             (m.m[0][1] - m.m[1][0]) / s};
    }
    // A degenerate matrix (zero scale) has no rotation to report.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return Quaternion{};
    // Normalizing and then forcing w ≥ 0 picks one of q and −q, so the same rotation always gives
    // the same quaternion.
    q = q.Normalized();
    if (q.w < 0.0f)
        q = {-q.x, -q.y, -q.z, -q.w};
    return q;
}
