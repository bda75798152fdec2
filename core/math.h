#pragma once
// Vectors, quaternions and angles in the game's conventions: y up, angles in degrees, a yaw of
// a turns +z towards +x, Euler angles applied roll (z), then pitch (x), then yaw (y) in world axes.
#include <cmath>

namespace kr {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29578f;

inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.f, 1.f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
    bool operator==(const Vec2&) const = default;
};
inline float length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline float distance(Vec2 a, Vec2 b) { return length(a - b); }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vec3&) const = default;

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
};
inline Vec3 operator*(float s, Vec3 v) { return v * s; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float lengthSquared(Vec3 v) { return dot(v, v); }
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }
inline float distance(Vec3 a, Vec3 b) { return length(a - b); }
// Vectors too short to have a direction normalise to zero instead of blowing up. Inline: every
// ray and every joint takes one, and the call cost as much as the sum.
// Most vectors handed in are unit already (length exactly 1): dividing by 1 changes no bit,
// so it is skipped.
inline Vec3 normalize(Vec3 v) {
    float len = length(v);
    if (len == 1.f) return v;
    return len > 1e-5f ? v / len : Vec3{};
}
// Linear blend with t clamped to [0, 1].
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
// Unsigned angle between two directions in degrees, 0 to 180.
float angleBetween(Vec3 a, Vec3 b);

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat identity() { return {}; }
    bool operator==(const Quat&) const = default;
};
// Inline, as normalize: every placement, joint and turned ray goes through them.
inline Quat operator*(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Vec3 operator*(Quat q, Vec3 v) {
    Vec3 u{q.x, q.y, q.z};
    Vec3 t = cross(u, v) * 2.f;
    return v + t * q.w + cross(u, t);
}
inline float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
Quat inverse(Quat q);
inline Quat normalize(Quat q) {
    float n = std::sqrt(dot(q, q));
    if (n == 1.f) return q;  // as for vectors: already unit
    if (n < 1e-20f) return {};
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}
Quat angleAxis(float degrees, Vec3 axis);
// Euler angles (pitch x, yaw y, roll z) in degrees, applied z, then x, then y in world axes.
Quat fromEuler(Vec3 degrees);
// The inverse of fromEuler, each angle in [0, 360).
Vec3 toEuler(Quat q);
// Rotation whose forward axis (+z) points along `forward` and whose up leans to `up`.
// A zero direction gives the identity.
Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
// Spherical blend along the shortest arc, t clamped to [0, 1].
Quat slerp(Quat a, Quat b, float t);
// Angle in degrees between two rotations, 0 to 180.
float angleBetween(Quat a, Quat b);

// An angle wrapped into [0, 360). Inline with deltaAngle: the cones ask for thousands a frame.
inline float wrapAngle(float degrees) {
    // fmod gives back any angle within one turn unchanged, and one to two turns less one turn,
    // which is exact there; only larger angles need it. Checked on every float.
    float a;
    if (degrees > -360.f && degrees < 360.f)
        a = degrees;
    else if (degrees >= 360.f && degrees < 720.f)
        a = degrees - 360.f;
    else if (degrees > -720.f && degrees < -360.f)
        a = degrees + 360.f;
    else
        a = std::fmod(degrees, 360.f);
    if (a < 0) a += 360.f;
    if (a >= 360.f) a -= 360.f;
    return a;
}
// Signed shortest turn from `current` to `target`, in (-180, 180].
inline float deltaAngle(float current, float target) {
    float d = wrapAngle(target - current);
    return d > 180.f ? d - 360.f : d;
}

// Column-major 4x4 matrix for placements: m[col * 4 + row].
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    static Mat4 perspective(float fovYDegrees, float aspect, float zNear, float zFar);
    // Column by column, the four rows side by side: each entry still sums its four products
    // from zero in the same order, so the result is the same to the bit. Inline: every joint of
    // every figure takes a few.
    Mat4 operator*(const Mat4& o) const {
        Mat4 out;
        for (int col = 0; col < 4; ++col) {
            const float* b = &o.m[col * 4];
            for (int row = 0; row < 4; ++row)
                out.m[col * 4 + row] = 0.f + m[row] * b[0] + m[4 + row] * b[1] + m[8 + row] * b[2] +
                                       m[12 + row] * b[3];
        }
        return out;
    }
    // Inline: every vertex of a rebuilt cone and every placed point goes through it.
    Vec3 transformPoint(Vec3 p) const {
        return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
    }
    Vec3 transformVector(Vec3 v) const;
    Mat4 inverse() const;
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

}  // namespace kr
