/*
 * Builds, blends, inverts and takes apart rotations, and makes the matrices that place and project
 * points. Quaternions are the working form: Euler angles and look directions are turned into them,
 * and Rot3 expands them into a 3x3 matrix where entries are needed. Inputs too short or too flat
 * to divide by give a zero angle or an identity, so callers get finite defaults. No state is kept
 * between calls.
 */
#include "core/math.h"

#include <algorithm>
#include <iterator>

namespace kr {

float angleBetween(Vec3 a, Vec3 b) {
    float denom = std::sqrt(lengthSquared(a) * lengthSquared(b));
    if (denom < 1e-15f) return 0.f;
    // Rounding can push the cosine of parallel vectors just past 1, where acos gives NaN, so it is
    // clamped first.
    return std::acos(clamp(dot(a, b) / denom, -1.f, 1.f)) * kRadToDeg;
}

// The conjugate over the squared length, so a quaternion that is not unit is inverted correctly
// too; one near zero gives the identity.
Quat inverse(Quat q) {
    float n = dot(q, q);
    if (n < 1e-20f) return {};
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quat angleAxis(float degrees, Vec3 axis) {
    Vec3 a = normalize(axis);
    // A quaternion holds half the turn: 90 degrees about up gives y = w = sin 45 = 0.707.
    float h = degrees * kDegToRad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat fromEuler(Vec3 d) {
    // The rightmost factor acts on a vector first, so this order is roll, pitch, yaw. toEuler
    // relies on the same order.
    return angleAxis(d.y, Vec3::up()) * angleAxis(d.x, Vec3::right()) *
           angleAxis(d.z, Vec3::forward());
}

namespace {
// Rotation matrix entry R[row][col] of a unit quaternion.
struct Rot3 {
    // Column 0, 1 and 2 are where the x, y and z axes end up, which is why trs scales by column
    // and lookRotation fills columns.
    float r[3][3];
    explicit Rot3(Quat q) {
        float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
        float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
        r[0][0] = 1 - 2 * (yy + zz);
        r[0][1] = 2 * (xy - wz);
        r[0][2] = 2 * (xz + wy);
        r[1][0] = 2 * (xy + wz);
        r[1][1] = 1 - 2 * (xx + zz);
        r[1][2] = 2 * (yz - wx);
        r[2][0] = 2 * (xz - wy);
        r[2][1] = 2 * (yz + wx);
        r[2][2] = 1 - 2 * (xx + yy);
    }
};

// Each branch takes the root of a sum that is well above zero for its case, because the other
// components are divided by it. A half turn about y has the diagonal -1, 1, -1 and trace -1, so
// the y branch runs: s = 2 * sqrt(4) = 4 and y = 0.25 * 4 = 1. The matrix must be a pure rotation,
// without scale.
Quat fromMatrix(const float r[3][3]) {
    float trace = r[0][0] + r[1][1] + r[2][2];
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.f) * 2.f;
        q = {(r[2][1] - r[1][2]) / s, (r[0][2] - r[2][0]) / s, (r[1][0] - r[0][1]) / s, 0.25f * s};
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        float s = std::sqrt(1.f + r[0][0] - r[1][1] - r[2][2]) * 2.f;
        q = {0.25f * s, (r[0][1] + r[1][0]) / s, (r[0][2] + r[2][0]) / s, (r[2][1] - r[1][2]) / s};
    } else if (r[1][1] > r[2][2]) {
        float s = std::sqrt(1.f + r[1][1] - r[0][0] - r[2][2]) * 2.f;
        q = {(r[0][1] + r[1][0]) / s, 0.25f * s, (r[1][2] + r[2][1]) / s, (r[0][2] - r[2][0]) / s};
    } else {
        float s = std::sqrt(1.f + r[2][2] - r[0][0] - r[1][1]) * 2.f;
        q = {(r[0][2] + r[2][0]) / s, (r[1][2] + r[2][1]) / s, 0.25f * s, (r[1][0] - r[0][1]) / s};
    }
    return normalize(q);
}
}  // namespace

Vec3 toEuler(Quat q) {
    Rot3 m(normalize(q));
    const auto& r = m.r;
    // With yaw * pitch * roll, row 1 column 2 is minus the sine of the pitch. The pairs used below
    // are sine and cosine of yaw and roll, each times the cosine of the pitch, which cancels in
    // atan2 unless it is near zero.
    float sx = clamp(-r[1][2], -1.f, 1.f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(r[0][2], r[2][2]);
        z = std::atan2(r[1][0], r[1][1]);
    } else {  // looking straight up or down: fold the roll into the yaw
        y = std::atan2(-r[2][0], r[0][0]);
        z = 0.f;
    }
    return {wrapAngle(x * kRadToDeg), wrapAngle(y * kRadToDeg), wrapAngle(z * kRadToDeg)};
}

Quat lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = normalize(forward);
    if (lengthSquared(f) < 1e-12f) return {};
    // Up need not be unit or perpendicular to f: only the direction of the cross product is kept,
    // and the true up is rebuilt from f and right.
    Vec3 right = cross(up, f);
    if (lengthSquared(right) < 1e-12f) {
        // Forward parallel to up: any perpendicular right will do.
        right = cross(std::fabs(f.x) < 0.9f ? Vec3::right() : Vec3::forward(), f);
        // The second cross product leaves the part of the chosen axis that is perpendicular to f.
        // Looking straight up, the first gives +z and this one +x, so right is the x axis.
        right = cross(f, right);
    }
    right = normalize(right);
    Vec3 u = cross(f, right);
    float r[3][3] = {{right.x, u.x, f.x}, {right.y, u.y, f.y}, {right.z, u.z, f.z}};
    return fromMatrix(r);
}

Quat slerp(Quat a, Quat b, float t) {
    t = clamp01(t);
    float d = dot(a, b);
    // q and -q are the same rotation; flipping one when the dot is negative makes the blend take
    // the short way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Above this the rotations are less than about 3.6 degrees apart and sin(theta) nears zero, so
    // a straight blend, made unit again, replaces the division. Both inputs should be unit, as the
    // dot is read as a cosine.
    if (d > 0.9995f) {
        return normalize(Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                              a.w + (b.w - a.w) * t});
    }
    float theta = std::acos(clamp(d, -1.f, 1.f));
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return normalize(
        Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

float angleBetween(Quat a, Quat b) {
    // The absolute value treats q and -q as equal, and the doubling below undoes the half angle: a
    // dot of 0.707 is 45, so 90 degrees.
    float d = std::min(std::fabs(dot(normalize(a), normalize(b))), 1.f);
    return 2.f * std::acos(d) * kRadToDeg;
}

// Scale acts first, along the object's own axes, then rotation, then translation. The bottom row
// stays 0, 0, 0, 1 from the default matrix.
Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) {
    Rot3 r(normalize(q));
    Mat4 out;
    for (int col = 0; col < 3; ++col) {
        float sc = col == 0 ? s.x : (col == 1 ? s.y : s.z);
        for (int row = 0; row < 3; ++row) out.at(row, col) = r.r[row][col] * sc;
    }
    out.at(0, 3) = t.x;
    out.at(1, 3) = t.y;
    out.at(2, 3) = t.z;
    return out;
}

Mat4 Mat4::perspective(float fovY, float aspect, float n, float f) {
    Mat4 out;
    float t = 1.f / std::tan(fovY * kDegToRad * 0.5f);
    // A new Mat4 is the identity; without clearing, the 1 in the last corner would be added to w.
    std::fill(std::begin(out.m), std::end(out.m), 0.f);
    out.at(0, 0) = t / aspect;
    out.at(1, 1) = t;
    // The view looks down negative z, and w becomes -z. Depth runs from -1 at the near plane to 1
    // at the far one: with n = 1 and f = 3 the entries are -2 and -3, so z = -3 gives (6 - 3) / 3
    // = 1. n and f must differ.
    out.at(2, 2) = (f + n) / (n - f);
    out.at(2, 3) = 2 * f * n / (n - f);
    out.at(3, 2) = -1;
    return out;
}

// Leaves out the translation column, so directions turn and scale but do not shift.
Vec3 Mat4::transformVector(Vec3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Mat4 Mat4::inverse() const {
    // General inverse by cofactors; placements may carry non-uniform scale.
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses four finished cofactors, so inv must be filled before this. A uniform scale s gives a
    // determinant of s cubed, so the cutoff below is met near s = 0.0000002.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 out;
    if (std::fabs(det) < 1e-20f) return out;  // degenerate (zero scale): identity
    for (int i = 0; i < 16; ++i) out.m[i] = inv[i] / det;
    return out;
}

}  // namespace kr
