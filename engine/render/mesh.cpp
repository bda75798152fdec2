/*
 * Keeps mesh arrays and their normals in step and builds the shared primitives. Normals are
 * computed at once or left pending until the first read, when settle works them out from the
 * mesh's arrays. The round primitives come from a profile spun by lathe, the flat ones from
 * explicit corners, and each passes through finish before it is shared.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <utility>

namespace kr {

void Mesh::clear() {
    vertices.clear();
    normals.clear();
    indices.clear();
    markChanged();
}

namespace {

// The cross product's length is twice the triangle's area, so summing it unnormalised lets large
// triangles weigh more. A triangle with an index out of range is skipped, and a trailing
// incomplete one is ignored.
void areaWeightedNormals(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices,
                         std::vector<Vec3>& normals) {
    normals.assign(vertices.size(), Vec3{});
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        Vec3 n = cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = normalize(n);
}

}  // namespace

// Runs from const reads, which is why the values and the pending pointer are mutable. It does not
// bump the version.
void MeshNormals::settle() const {
    if (!pending_) return;
    const Mesh& m = *pending_;
    pending_ = nullptr;
    areaWeightedNormals(m.vertices, m.indices, values_);
}

void Mesh::recalculateNormals() {
    // Writes the stored values directly, so a pending calculation is dropped instead of being run
    // first.
    areaWeightedNormals(vertices, indices, normals.values_);
    normals.pending_ = nullptr;
    markChanged();
}

void Mesh::recalculateNormalsOnRead() {
    normals.values_.clear();
    // Holds a plain pointer to this mesh, so the mesh must stay alive and in place until the
    // normals are settled or replaced.
    normals.pending_ = this;
    markChanged();
}

Vec3 Mesh::boundsMin() const {
    if (vertices.empty()) return {};
    // Starting from a real vertex, not zero, keeps the origin out of the bounds of a mesh that
    // lies away from it.
    Vec3 lo = vertices[0];
    for (const auto& v : vertices)
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    return lo;
}

Vec3 Mesh::boundsMax() const {
    if (vertices.empty()) return {};
    Vec3 hi = vertices[0];
    for (const auto& v : vertices)
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    return hi;
}

namespace {

constexpr int kSegments = 16;

std::shared_ptr<Mesh> finish(Mesh&& m, const char* name, bool closed = true) {
    m.name = name;
    m.closed = closed;
    m.recalculateNormals();
    return std::make_shared<Mesh>(std::move(m));
}

// A surface of revolution about y from a profile of (radius, height) points, bottom to top.
Mesh lathe(const std::vector<std::pair<float, float>>& profile) {
    Mesh m;
    const int ring = kSegments + 1;  // the seam is duplicated so rings close
    for (const auto& [r, y] : profile)
        for (int j = 0; j < ring; ++j) {
            float a = 2 * kPi * float(j) / kSegments;
            m.vertices.push_back({r * std::cos(a), y, r * std::sin(a)});
        }
    for (size_t i = 0; i + 1 < profile.size(); ++i)
        for (int j = 0; j < kSegments; ++j) {
            // a and b are neighbours on the lower ring, d and c the points above them. With the
            // profile running bottom to top, both triangles wind outwards.
            uint32_t a = uint32_t(i * ring + j), b = a + 1, d = a + ring, c = d + 1;
            // A ring of radius 0 is a pole whose points coincide, so the triangle with an edge on
            // it has no area and is left out. The cylinder thus gets 16 + 32 + 16 = 64 triangles.
            if (profile[i].first > 0) m.indices.insert(m.indices.end(), {a, d, b});
            if (profile[i + 1].first > 0) m.indices.insert(m.indices.end(), {b, d, c});
        }
    return m;
}

// Rings of a half sphere of radius r centred at height y0, bottom to top.
void hemisphere(std::vector<std::pair<float, float>>& profile, float r, float y0, bool top) {
    // Five rings over a quarter turn: the lower half ends at its equator and the upper half starts
    // there.
    const int steps = 4;
    float start = top ? 0.f : -kPi / 2;
    for (int k = 0; k <= steps; ++k) {
        float a = start + kPi / 2 * float(k) / steps;
        profile.push_back({r * std::cos(a), y0 + r * std::sin(a)});
    }
}

}  // namespace

std::shared_ptr<Mesh> Mesh::box() {
    // Made on the first call; later calls return the same mesh.
    static const auto shared = [] {
        Mesh m;
        const Vec3 faces[6][3] = {
            {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
            {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        };
        for (const auto& f : faces) {
            Vec3 n = f[0], u = f[1], v = f[2];  // u x v = n, so the corners wind outwards
            auto base = uint32_t(m.vertices.size());
            // Each face has its own four corners, 24 in all, so normals are not averaged across
            // the edges and the faces shade flat.
            for (Vec3 c : {-1 * u - v, u - v, u + v, -1 * u + v})
                m.vertices.push_back((n + c) * 0.5f);
            m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        return finish(std::move(m), "Box");
    }();
    return shared;
}

std::shared_ptr<Mesh> Mesh::sphere() {
    static const auto shared = [] {
        std::vector<std::pair<float, float>> p;
        const int stacks = 10;
        for (int k = 0; k <= stacks; ++k) {
            float a = -kPi / 2 + kPi * float(k) / stacks;
            p.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
        }
        // The cosine at the poles may miss zero by rounding, and lathe drops the empty pole
        // triangles only for a radius of exactly 0 or less.
        p.front().first = p.back().first = 0;
        return finish(lathe(p), "Sphere");
    }();
    return shared;
}

std::shared_ptr<Mesh> Mesh::capsule() {
    static const auto shared = [] {
        std::vector<std::pair<float, float>> p;
        // The halves are centred at -0.5 and 0.5, giving a total height of 2; lathe joins their
        // two equators into the straight side.
        hemisphere(p, 0.5f, -0.5f, false);
        hemisphere(p, 0.5f, 0.5f, true);
        p.front().first = p.back().first = 0;
        return finish(lathe(p), "Capsule");
    }();
    return shared;
}

std::shared_ptr<Mesh> Mesh::cylinder() {
    static const auto shared = finish(lathe({{0, -1}, {0.5f, -1}, {0.5f, 1}, {0, 1}}), "Cylinder");
    return shared;
}

std::shared_ptr<Mesh> Mesh::cone() {
    static const auto shared = finish(lathe({{0, 0}, {0.5f, 0}, {0, 1}}), "Cone");
    return shared;
}

std::shared_ptr<Mesh> Mesh::plane() {
    static const auto shared = [] {
        Mesh m;
        m.vertices = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}};
        m.indices = {0, 1, 2, 0, 2, 3};
        // An open sheet is seen from both sides, so it must not be marked closed.
        return finish(std::move(m), "Plane", false);
    }();
    return shared;
}

std::shared_ptr<Mesh> Mesh::quad() {
    static const auto shared = [] {
        Mesh m;
        m.vertices = {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}};
        m.indices = {0, 1, 2, 0, 2, 3};
        return finish(std::move(m), "Quad", false);
    }();
    return shared;
}

}  // namespace kr
