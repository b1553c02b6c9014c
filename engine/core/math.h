// Vector, quaternion, colour and matrix types of the engine.
//
// Conventions: y is up, z is forward, x is right (a left-handed frame).
// Angles given in degrees are said so in the name; everything else is radians.
// Euler angles are applied in the order Z, then X, then Y (roll, pitch, yaw),
// so Euler(x, y, z) == AngleAxis(y, up) * AngleAxis(x, right) * AngleAxis(z, forward).
// Matrices are column-major (m[column * 4 + row]) so they upload to GL as they are.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/det_math.h"

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    // Exact comparison of the components, with no tolerance; a vector holding NaN is not equal
    // even to itself.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    // No range check: an index other than 0 or 1 gives z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float SqrLength() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(SqrLength()); }
    // A vector too short to normalise comes back as zero.
    Vec3 Normalized() const {
        float l = Length();
        // The test is also false for a NaN length, so such a vector comes back as zero too.
        return l > 1e-5f ? *this / l : Vec3{};
    }
    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
};

inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
inline constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// In the engine's axes Cross(Up, Forward) is Right, and swapping the arguments flips the sign.
// LookRotation relies on this order.
inline constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Multiplies component by component; the result is a vector, unlike Dot.
inline constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
// t is not clamped: from 0 to 10 with t = 1.5 gives 15. The quaternion Lerp below does clamp.
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline Vec3 Min(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
inline Vec3 Max(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// The default is opaque white, which leaves another colour unchanged when multiplied with it.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};
// Blends the four channels independently, alpha included, and does not clamp t.
inline Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// x, y, z are the vector part and w the scalar part. Rotating vectors, Conjugate() as an inverse
// and Mat4::TRS all expect unit length, which nothing here enforces on the fields.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr bool operator==(const Quat&) const = default;
    static constexpr Quat Identity() { return {0, 0, 0, 1}; }

    // The product applies the right-hand rotation first: (a * b) * v equals a * (b * v) for unit
    // quaternions. Order matters, since rotations about different axes do not commute.
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x,
                w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates v without building a matrix, as v + 2w(u x v) + 2u x (u x v), which holds for a unit
    // quaternion only. Example: 90 degrees about y has u = (0, 0.707, 0) and w = 0.707; for v =
    // (0, 0, 1), t is (1.414, 0, 0), t * w adds (1, 0, 0) and the last cross product adds (0, 0,
    // -1), giving (1, 0, 0).
    Vec3 operator*(Vec3 v) const {
        Vec3 u{x, y, z};
        Vec3 t = Cross(u, v) * 2.0f;
        return v + t * w + Cross(u, t);
    }
    // Undoes a unit rotation, and is cheaper than Inverse().
    constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
    // Divides by the squared length, so it also inverts quaternions that are not unit: (0, 0, 0,
    // 2) gives (0, 0, 0, 0.5). A zero quaternion has no inverse and gives identity.
    Quat Inverse() const {
        float n = x * x + y * y + z * z + w * w;
        return n > 0 ? Quat{-x / n, -y / n, -z / n, w / n} : Identity();
    }
    Quat Normalized() const {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        return n > 1e-8f ? Quat{x / n, y / n, z / n, w / n} : Identity();
    }

    static Quat AngleAxis(float degrees, Vec3 axis) {
        Vec3 a = axis.Normalized();
        // A quaternion stores half the angle: 90 degrees about up becomes about (0, 0.707, 0,
        // 0.707).
        float h = degrees * kDeg2Rad * 0.5f;
        float s = det::Sin(h);
        return {a.x * s, a.y * s, a.z * s, det::Cos(h)};
    }
    // Rotation about z, then x, then y, all in degrees.
    static Quat Euler(float xDeg, float yDeg, float zDeg) {
        // The rightmost factor acts first, so this product is what sets the z, x, y order.
        // EulerAngles() undoes exactly this order, so the two must change together.
        return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) * AngleAxis(zDeg, Vec3::Forward());
    }
    static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }

    // Euler angles in degrees, each in [0, 360), the inverse of Euler().
    Vec3 EulerAngles() const {
        // The matrix formulas below assume unit length.
        Quat q = Normalized();
        // Rotation matrix elements needed for the Z-X-Y decomposition.
        float m21 = 2.0f * (q.y * q.z - q.w * q.x);  // row 1 (y), column 2 (z)... sin(pitch) = -m12
        float sx = -m21;
        // Rounding can push the sine a little past 1, where the arcsine is undefined.
        sx = std::clamp(sx, -1.0f, 1.0f);
        float ex, ey, ez;
        ex = det::Asin(sx);
        // Below about 89.2 degrees of pitch, yaw and roll can be told apart.
        if (std::fabs(sx) < 0.9999f) {
            ey = det::Atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
            ez = det::Atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
        } else {
            // Looking almost straight up or down, yaw and roll turn about the same line, so only
            // their combination is known. Roll is set to 0 and yaw takes it all: Euler(90, 30, 10)
            // comes back as about (90, 20, 0), the same rotation with other angles.
            ey = det::Atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
            ez = 0.0f;
        }
        auto wrap = [](float deg) {
            // fmod keeps the sign, so -90 stays -90 and then becomes 270.
            float r = std::fmod(deg, 360.0f);
            if (r < 0) r += 360.0f;
            // A tiny negative angle plus 360 rounds to exactly 360 in float, which must become 0
            // to stay below the upper bound.
            if (r >= 360.0f) r -= 360.0f;
            return r;
        };
        return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
    }

    // Rotation whose forward axis points along `forward`, with `up` as the up hint.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
};

inline float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Normalised linear blend, taking the short way round; t is clamped to [0, 1].
inline Quat Lerp(Quat a, Quat b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // q and -q are the same rotation, so negating b when the dot product is negative picks the
    // shorter arc. It also keeps the blend of two unit quaternions away from zero length, so the
    // division in Normalized() is sound.
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    // Blending components does not turn at an even speed over t, and the result is shorter than
    // unit length between the ends, hence the normalising.
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return r.Normalized();
}

inline Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    // Normalized() returns an exact zero for a vector that is too short, so comparing with 0 is
    // enough. Without a direction the result is identity.
    if (f.SqrLength() == 0) return Identity();
    Vec3 r = Cross(up, f);
    // The squared limit 1e-10 corresponds to the length 1e-5 below which Normalized() would return
    // zero and leave the matrix without a right axis. A zero up vector ends up here as well.
    if (r.SqrLength() < 1e-10f) {
        // Forward parallel to up: pick any perpendicular right axis.
        r = Cross(std::fabs(f.y) < 0.9f ? Vec3::Up() : Vec3::Forward(), f);
    }
    r = r.Normalized();
    // Recomputed from f and r, so the three axes are perpendicular even when the hint was not
    // perpendicular to forward. Forward is kept exactly; up only settles the roll.
    Vec3 u = Cross(f, r);
    // Columns of the rotation matrix are r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    // The trace equals 4w² - 1. Each branch below takes its square root for a component known to
    // be large, so that s, four times that component, is never a divisor near zero.
    float tr = m00 + m11 + m22;
    Quat q;
    // Here w is above 0.5. For no rotation the trace is 3, s is 4 and w is 1.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

// Multiplies column vectors, so translation sits in column 3, and a * b applies b first. The
// default is identity; the builders below set only the entries that differ from it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 Identity() { return {}; }
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    Mat4 operator*(const Mat4& o) const {
        // Collected in a separate matrix because both operands are read until the end; m = m * o
        // therefore works.
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
                r.at(rr, c) = s;
            }
        return r;
    }
    Vec3 MultiplyPoint(Vec3 p) const {
        float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
        float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
        float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
        float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
        // The division matters for projections; for a matrix whose bottom row is 0, 0, 0, 1, w is
        // 1 and it is skipped. A w of 0 has no finite point, so x, y and z come back undivided.
        return w != 0 && w != 1 ? Vec3{x / w, y / w, z / w} : Vec3{x, y, z};
    }
    // For directions: translation and the bottom row are left out, while scale still applies, so a
    // unit vector may not stay unit.
    Vec3 MultiplyVector(Vec3 v) const {
        return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
                at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
                at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
    }

    // Scales, then rotates, then translates. Each of the first three columns is a rotated axis
    // times its scale, so q must be unit. With no rotation, scale 2 and translation (5, 0, 0), the
    // point (1, 0, 0) lands at (7, 0, 0).
    static Mat4 TRS(Vec3 t, Quat q, Vec3 s) {
        Mat4 r;
        float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        r.at(0, 0) = (1 - 2 * (yy + zz)) * s.x;
        r.at(1, 0) = (2 * (xy + wz)) * s.x;
        r.at(2, 0) = (2 * (xz - wy)) * s.x;
        r.at(0, 1) = (2 * (xy - wz)) * s.y;
        r.at(1, 1) = (1 - 2 * (xx + zz)) * s.y;
        r.at(2, 1) = (2 * (yz + wx)) * s.y;
        r.at(0, 2) = (2 * (xz + wy)) * s.z;
        r.at(1, 2) = (2 * (yz - wx)) * s.z;
        r.at(2, 2) = (1 - 2 * (xx + yy)) * s.z;
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }

    // Perspective projection for a left-handed view space (+z into the screen)
    // onto GL clip space. fovY in degrees.
    static Mat4 Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
        Mat4 r;
        // The cotangent of half the angle: 90 degrees gives 1, so the view's top edge is as high
        // as it is far away. Aspect is width over height and narrows x only.
        float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
        r.m[0] = f / aspect;
        r.m[5] = f;
        // These two entries send zNear to -1 and zFar to 1 after the division by w. With near 1
        // and far 3 they are 2 and -3: depth 1 gives -1 / 1 = -1, and depth 3 gives 3 / 3 = 1. The
        // planes must differ, or this divides by zero.
        r.at(2, 2) = (zFar + zNear) / (zFar - zNear);
        r.at(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
        // Copies the view depth into w, which makes distant things smaller. The next line clears
        // the 1 left from identity, which would otherwise be added to it.
        r.at(3, 2) = 1.0f;
        r.at(3, 3) = 0.0f;
        return r;
    }
    // Orthographic projection; halfHeight is the orthographic size.
    static Mat4 Orthographic(float halfHeight, float aspect, float zNear, float zFar) {
        Mat4 r;
        r.m[0] = 1.0f / (halfHeight * aspect);
        r.m[5] = 1.0f / halfHeight;
        // Depth maps linearly here as w stays 1: near 1 and far 3 give 1 and -2, so depth 1
        // becomes -1 and depth 3 becomes 1.
        r.at(2, 2) = 2.0f / (zFar - zNear);
        r.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
        return r;
    }
    // View matrix of a camera at `pos` with rotation `rot`.
    static Mat4 View(Vec3 pos, Quat rot) {
        // The view matrix is the inverse of the camera's pose, and the conjugate is the inverse
        // rotation only if rot is unit length.
        Quat inv = rot.Conjugate();
        Mat4 r = TRS({0, 0, 0}, inv, {1, 1, 1});
        // The offset is turned into camera axes as well: an unrotated camera at (0, 0, -10) sees
        // the world origin at (0, 0, 10), ahead of it.
        Vec3 t = inv * (-pos);
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    Mat4 Inverse() const;
};

// General 4x4 inverse (cofactor expansion); returns identity for a singular matrix.
inline Mat4 Mat4::Inverse() const {
    // Works on the flat array: inverting a transpose gives the transposed inverse, so the formulas
    // hold for either storage order.
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses the cofactors above, expanding along the first stored column.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // Only an exact zero counts as singular, such as a TRS with a zero scale on one axis; a nearly
    // singular matrix yields very large entries instead.
    if (det == 0) return r;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
    return r;
}

}  // namespace engine
