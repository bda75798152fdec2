/*
 * Collects boxes, spheres and capsules as one triangle list with a kind per triangle and running
 * bounds. Every shape passes through addTriangle, which drops slivers and turns each face
 * outwards, so the shape builders need not care about corner order. Spheres are capsules without a
 * straight part.
 */
#include "engine/navigation/nav_geometry.h"

#include <algorithm>
#include <cmath>

namespace kr {

namespace {
constexpr int kRoundSegments = 8;  // around the axis of spheres and capsules
constexpr int kRoundRings = 4;     // from pole to pole

Vec3 anyPerpendicular(Vec3 axis) {
    // An axis close to vertical would give a cross product near zero with up, so right is used
    // instead.
    Vec3 t = std::fabs(axis.y) < 0.9f ? Vec3::up() : Vec3::right();
    return normalize(cross(axis, t));
}
}  // namespace

bool NavGeometry::hasGround() const {
    return std::find(kinds_.begin(), kinds_.end(), uint8_t(Ground)) != kinds_.end();
}

// Corners are not shared between triangles: each call appends three floats, widens the bounds and
// returns the new vertex's index.
int NavGeometry::vertex(Vec3 p) {
    verts_.insert(verts_.end(), {p.x, p.y, p.z});
    min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z)};
    max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z)};
    return int(verts_.size() / 3 - 1);
}

void NavGeometry::addTriangle(Vec3 a, Vec3 b, Vec3 c, Vec3 inside, Kind kind) {
    Vec3 n = cross(b - a, c - a);
    // The length of n is twice the area, so collapsed triangles, such as those at a capsule's
    // poles, end here before adding vertices.
    if (lengthSquared(n) < 1e-12f) return;
    // A normal pointing towards the inside point means the winding is reversed; swapping two
    // corners turns it outwards.
    if (dot(n, (a + b + c) / 3.f - inside) < 0) std::swap(b, c);
    tris_.insert(tris_.end(), {vertex(a), vertex(b), vertex(c)});
    kinds_.push_back(kind);
}

void NavGeometry::addBox(const Mat4& frame, Vec3 center, Vec3 size, Kind kind) {
    Vec3 h = size * 0.5f;
    Vec3 p[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the side on x, y and z: corner 5 is +x, -y, +z.
        Vec3 local{center.x + (i & 1 ? h.x : -h.x), center.y + (i & 2 ? h.y : -h.y),
                   center.z + (i & 4 ? h.z : -h.z)};
        p[i] = frame.transformPoint(local);
    }
    // The centre goes through the same frame as the corners, so faces turn outwards even when the
    // frame mirrors the box.
    Vec3 mid = frame.transformPoint(center);
    // Corner indices of the six faces, each as a quad.
    static const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (auto& f : faces) {
        addTriangle(p[f[0]], p[f[1]], p[f[2]], mid, kind);
        addTriangle(p[f[0]], p[f[2]], p[f[3]], mid, kind);
    }
}

void NavGeometry::addSphere(Vec3 center, float radius, Kind kind) {
    addCapsule(center, Vec3::up(), radius, 2 * radius, kind);
}

void NavGeometry::addCapsule(Vec3 center, Vec3 axis, float radius, float height, Kind kind) {
    if (radius <= 0) return;
    axis = normalize(axis);
    if (lengthSquared(axis) == 0) axis = Vec3::up();
    Vec3 u = anyPerpendicular(axis), v = cross(axis, u);
    // Radius 0.5 and height 2 leave 0.5 either way; a height under twice the radius gives 0, a
    // plain sphere.
    float half = std::max(0.f, height * 0.5f - radius);  // half length of the straight part
    // Rings from the bottom pole to the top pole; the equator ring is doubled so the straight
    // part of the capsule lies between the two copies.
    std::vector<std::vector<Vec3>> rings;
    std::vector<Vec3> ringCentre;
    for (int r = 0; r <= kRoundRings; ++r) {
        // Latitudes run -90, -45, 0, 45 and 90 degrees, which makes six rings with the doubled
        // equator.
        float lat = -kPi / 2 + kPi * float(r) / kRoundRings;
        int copies = (r == kRoundRings / 2) ? 2 : 1;
        for (int c = 0; c < copies; ++c) {
            // The lower half and first equator copy move down the axis, the rest up.
            float shift = lat < 0 || (lat == 0 && c == 0) ? -half : half;
            Vec3 base = center + axis * (shift + radius * std::sin(lat));
            std::vector<Vec3> ring;
            for (int s = 0; s < kRoundSegments; ++s) {
                float lon = 2 * kPi * float(s) / kRoundSegments;
                ring.push_back(base +
                               (u * std::cos(lon) + v * std::sin(lon)) * (radius * std::cos(lat)));
            }
            rings.push_back(std::move(ring));
            ringCentre.push_back(center + axis * shift);
        }
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        // Halfway between the two ring centres lies on the axis, inside the body, as addTriangle
        // needs.
        Vec3 inside = (ringCentre[r] + ringCentre[r + 1]) * 0.5f;
        for (int s = 0; s < kRoundSegments; ++s) {
            // The last segment joins back to the first: after 7 comes 0.
            int n = (s + 1) % kRoundSegments;
            addTriangle(rings[r][s], rings[r][n], rings[r + 1][n], inside, kind);
            addTriangle(rings[r][s], rings[r + 1][n], rings[r + 1][s], inside, kind);
        }
    }
}

}  // namespace kr
