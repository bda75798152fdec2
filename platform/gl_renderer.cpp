#include "platform/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/render/camera.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/engine.h"
#include "platform/gl_shaders.h"

namespace kr::platform {

namespace {

// Towards the key light: high, a little to the right and in front of a camera looking +z.
const Vec3 kLight = normalize(Vec3{0.35f, 1.0f, -0.45f});
const Color kNoCameraBackground{0.06f, 0.06f, 0.08f, 1};

void toFloats(Color c, float out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

}  // namespace

struct GlRenderer::Frame {
    Mat4 viewProj;
    Mat4 view;
    Vec3 camPos, camRight, camUp;
    float planes[6][4];  // the view's sides: a point p is inside when n.p + d >= 0 for all
    struct Opaque {
        float depth;
        MeshRenderer* renderer;
        GpuMesh* mesh;
        Mat4 model;
        Vec3 lo, hi;  // world bounds
        Color color() const {
            Color c = renderer->sharedMaterial->color;
            c.a = 1;
            return c;
        }
    };
    std::vector<Opaque> opaque;
    std::vector<FigureRenderer*> figures;  // in view
    struct Translucent {
        float depth;
        RenderComponent* item;
        size_t draw = 0;  // a lit mesh's entry in `translucentDraws`
    };
    std::vector<Translucent> translucent;
    std::vector<float> blobs;        // x, y, z, radius
    std::vector<float> figureBlobs;  // the figures' shadows, after the meshes' in `blobs`
    std::vector<LitDraw> figureDraws, translucentDraws;
    int width = 0, height = 0;

    float depthOf(Vec3 p) const { return -view.transformPoint(p).z; }
    void setPlanes() {
        const Mat4& m = viewProj;
        for (int i = 0; i < 3; ++i)
            for (int side = 0; side < 2; ++side) {
                float* p = planes[i * 2 + side];
                const float sign = side ? -1.f : 1.f;
                for (int c = 0; c < 4; ++c) p[c] = m.at(3, c) + sign * m.at(i, c);
            }
    }
    // False only when the box lies wholly outside one side of the view.
    bool boxInView(Vec3 lo, Vec3 hi) const {
        for (const float* p : planes) {
            const float x = p[0] >= 0 ? hi.x : lo.x, y = p[1] >= 0 ? hi.y : lo.y,
                        z = p[2] >= 0 ? hi.z : lo.z;
            if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
        }
        return true;
    }
    bool sphereInView(Vec3 c, float r) const {
        for (const float* p : planes) {
            const float n = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r * n) return false;
        }
        return true;
    }
};

namespace {

// World bounds of the local box lo..hi under `model`.
void worldBounds(const Mat4& model, Vec3 lo, Vec3 hi, Vec3* outLo, Vec3* outHi) {
    Vec3 a{1e30f, 1e30f, 1e30f}, b{-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 8; ++i) {
        Vec3 c{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        Vec3 w = model.transformPoint(c);
        a = {std::min(a.x, w.x), std::min(a.y, w.y), std::min(a.z, w.z)};
        b = {std::max(b.x, w.x), std::max(b.y, w.y), std::max(b.z, w.z)};
    }
    *outLo = a;
    *outHi = b;
}

// Shadows a, then those of b not already in a.
std::vector<float> joinBlobs(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> joined = a;
    for (size_t k = 0; k + 3 < b.size(); k += 4) {
        bool have = false;
        for (size_t m = 0; m + 3 < joined.size() && !have; m += 4)
            have =
                std::equal(b.begin() + long(k), b.begin() + long(k) + 4, joined.begin() + long(m));
        if (!have) joined.insert(joined.end(), b.begin() + long(k), b.begin() + long(k) + 4);
    }
    return joined;
}

constexpr float kBend = 0.005f;  // the sine of the least turn along the rim inside a stretch

// A flat fan (the corner 0 joined to each pair of neighbours along its rim 1..n, as the view
// cones are built) cut into the same area with broad triangles: a rasteriser pays for each
// triangle over every block of pixels it touches, and slivers meeting at the apex touch many.
// Rim corners on the straight line between their neighbours (where a wall stopped the fan) are
// left out. Where the rim then runs convex, the stretch from the apex is one triangle and the
// rest is halved again and again along the rim; elsewhere the fan's own triangles stay. The
// corners lie level with the apex, so a pixel is covered the same either way, but for
// rounding within a hundred-thousandth of the fan's size along the straight stretches.
// `v` are the corners in the world, `idx` the fan's triangles; fills `out` with corner
// indices (`rim` is room for the rim kept), or gives false if they are no such fan.
bool broadFan(const std::vector<Vec3>& v, const std::vector<uint32_t>& idx,
              std::vector<uint32_t>& rim, std::vector<uint32_t>& out) {
    const auto n = uint32_t(v.size());
    if (n < 3 || idx.size() != 3 * size_t(n - 2)) return false;
    for (uint32_t j = 0; j + 2 < n; ++j)
        if (idx[3 * j] != 0 || idx[3 * j + 1] != j + 1 || idx[3 * j + 2] != j + 2) return false;
    float extent = 0;
    for (const Vec3& p : v)
        extent = std::max({extent, std::fabs(p.x - v[0].x), std::fabs(p.z - v[0].z)});
    for (const Vec3& p : v)
        if (std::fabs(p.y - v[0].y) > 1e-4f * extent) return false;
    // (b - a) x (c - a) and (b - a) . (c - a) across the plane.
    auto cross = [&](uint32_t a, uint32_t b, uint32_t c) {
        return (v[b].x - v[a].x) * (v[c].z - v[a].z) - (v[b].z - v[a].z) * (v[c].x - v[a].x);
    };
    auto dot = [&](uint32_t a, uint32_t b, uint32_t c) {
        return (v[b].x - v[a].x) * (v[c].x - v[a].x) + (v[b].z - v[a].z) * (v[c].z - v[a].z);
    };
    float area = 0;
    for (uint32_t j = 1; j + 1 < n; ++j) area += cross(0, j, j + 1);
    if (area == 0) return false;
    const float side = area > 0 ? 1.f : -1.f;
    const float straight = 1e-5f * extent;
    rim.assign(1, 1);
    for (uint32_t k = 2; k + 1 < n; ++k) {
        // Left out when it lies between the last corner kept and the next, on their line.
        const uint32_t p = rim.back();
        const float len2 = dot(p, k + 1, k + 1), along = dot(p, k + 1, k), off = cross(p, k + 1, k);
        if (along > 0 && along < len2 && off * off <= straight * straight * len2) continue;
        rim.push_back(k);
    }
    rim.push_back(n - 1);
    // The sine of the turn a -> b -> c, positive the fan's way.
    auto turn = [&](uint32_t a, uint32_t b, uint32_t c) {
        const float ux = v[b].x - v[a].x, uz = v[b].z - v[a].z, wx = v[c].x - v[b].x,
                    wz = v[c].z - v[b].z;
        const float l = std::sqrt((ux * ux + uz * uz) * (wx * wx + wz * wz));
        return l > 0 ? side * (ux * wz - uz * wx) / l : 0.f;
    };
    auto angle = [&](uint32_t a, uint32_t b) {  // the fan's angle at the apex from a to b
        return std::atan2(side * cross(0, a, b), dot(0, a, b));
    };
    out.clear();
    auto split = [&](auto&& self, size_t i, size_t j) -> void {
        if (j - i < 2) return;
        const size_t m = (i + j) / 2;
        out.insert(out.end(), {rim[i], rim[m], rim[j]});
        self(self, i, m);
        self(self, m, j);
    };
    for (size_t i = 0; i + 1 < rim.size();) {
        size_t j = i + 1;
        if (turn(0, rim[i], rim[j]) > 1e-6f) {
            // Grow the stretch while it stays convex: each new triangle turns the fan's way,
            // the rim bends the same way, clearly (triangles over three nearly straight corners
            // give a rasteriser's depth no hold) and the stretch spans under half a turn.
            float sweep = angle(rim[i], rim[j]);
            while (j + 1 < rim.size() && turn(0, rim[j], rim[j + 1]) > 1e-6f &&
                   turn(rim[j - 1], rim[j], rim[j + 1]) > kBend &&
                   sweep + angle(rim[j], rim[j + 1]) < 3.f) {
                sweep += angle(rim[j], rim[j + 1]);
                ++j;
            }
        }
        out.insert(out.end(), {0u, rim[i], rim[j]});
        split(split, i, j);
        i = j;
    }
    return true;
}

// A flat-shaded mesh for an indexed draw. Each triangle's last corner (the one whose values
// flat outputs take) carries the face normal; its other two take any vertex at their place,
// whose normal then goes unused. A vertex carries the normal of the first face to claim it, and
// the faces of one normal share it (the two halves of a flat quad), so the vertex stage runs
// about once a place rather than once a face, and every pixel gets what it got from a face's
// own three corners. Fills `vertices` (position and normal in turn) and `indices`; triangles
// indexing past the mesh's vertices are dropped.
void flatShaded(const Mesh& mesh, std::vector<Vec3>& vertices, std::vector<uint32_t>& indices) {
    struct Key {
        uint32_t bits[3];
        bool operator==(const Key& o) const { return std::equal(bits, bits + 3, o.bits); }
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            size_t h = 0;
            for (uint32_t b : k.bits) h = h * 0x9E3779B97F4A7C15ull + b;
            return h;
        }
    };
    auto key = [](Vec3 p) {
        Key k{};
        const float f[3] = {p.x, p.y, p.z};
        std::memcpy(k.bits, f, sizeof f);
        return k;
    };
    std::unordered_map<Key, uint32_t, Hash> at;             // a place -> its first vertex
    std::unordered_multimap<Key, uint32_t, Hash> carriers;  // a place -> all its vertices
    std::vector<bool> claimed;
    auto add = [&](Vec3 p, Vec3 n, bool carry) {
        const auto v = uint32_t(vertices.size() / 2);
        vertices.insert(vertices.end(), {p, n});
        claimed.push_back(carry);
        carriers.emplace(key(p), v);
        at.emplace(key(p), v);
        return v;
    };
    vertices.clear();
    indices.clear();
    const Vec3 lo = mesh.boundsMin(), hi = mesh.boundsMax();
    const auto count = uint32_t(mesh.vertices.size());
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const uint32_t* t = &mesh.indices[i];
        if (t[0] >= count || t[1] >= count || t[2] >= count) continue;
        const Vec3 p[3] = {mesh.vertices[t[0]], mesh.vertices[t[1]], mesh.vertices[t[2]]};
        Vec3 normal = cross(p[1] - p[0], p[2] - p[0]);
        const float len = length(normal);
        normal = len > 0 ? normal / len : Vec3{0, 1, 0};
        // A face on the mesh's bounds can lie on another mesh's face, where the rasteriser's
        // sums decide which shows: its corners keep their order. The others may be turned, their
        // winding kept, to end on a corner that can carry their normal.
        auto axis = [](const Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
        bool onBounds = false;
        for (int a = 0; a < 3; ++a)
            for (float side : {axis(lo, a), axis(hi, a)})
                onBounds = onBounds || (axis(p[0], a) == side && axis(p[1], a) == side &&
                                        axis(p[2], a) == side);
        const int order[3] = {2, 0, 1};
        const int choices = onBounds ? 1 : 3;
        int last = -1;
        uint32_t carrier = 0;
        // A vertex there already carrying this normal, or the first at a place, unclaimed, or
        // else a new one.
        for (int c = 0; c < choices && last < 0; ++c) {
            auto range = carriers.equal_range(key(p[order[c]]));
            for (auto it = range.first; it != range.second && last < 0; ++it)
                if (dot(vertices[2 * it->second + 1], normal) > 1 - 1e-6f) {
                    last = order[c];
                    carrier = it->second;
                    claimed[carrier] = true;
                }
        }
        for (int c = 0; c < choices && last < 0; ++c) {
            auto there = at.find(key(p[order[c]]));
            if (there == at.end()) {
                carrier = add(p[order[c]], normal, true);
            } else if (!claimed[there->second]) {
                carrier = there->second;
                claimed[carrier] = true;
                vertices[2 * carrier + 1] = normal;
            } else {
                continue;
            }
            last = order[c];
        }
        if (last < 0) {
            last = 2;
            carrier = add(p[2], normal, true);
        }
        for (int k = 1; k <= 2; ++k) {
            const Vec3& q = p[(last + k) % 3];
            auto there = at.find(key(q));
            indices.push_back(there != at.end() ? there->second : add(q, normal, false));
        }
        indices.push_back(carrier);
    }
}

// One block of a figure in its joint's frame: a body part or a costume piece.
struct Element {
    const Mesh* mesh;
    Mat4 local;  // the mesh's space -> the joint's
    int joint;
};

// The planes (n, d: n.p <= d inside) of a closed convex mesh in its own space; none if it is
// not one.
std::vector<std::pair<Vec3, float>> hullOf(const Mesh& m) {
    std::vector<std::pair<Vec3, float>> planes;
    if (!m.closed) return planes;
    const auto count = uint32_t(m.vertices.size());
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const uint32_t* t = &m.indices[i];
        if (t[0] >= count || t[1] >= count || t[2] >= count) return {};
        const Vec3 a = m.vertices[t[0]];
        const Vec3 n = cross(m.vertices[t[1]] - a, m.vertices[t[2]] - a);
        if (length(n) < 1e-8f) continue;
        const Vec3 u = normalize(n);
        planes.push_back({u, dot(u, a)});
    }
    for (const auto& [n, d] : planes)
        for (const Vec3& v : m.vertices)
            if (dot(n, v) > d + 1e-5f) return {};  // a dent: not convex
    return planes;
}

// For each element, its mesh without the triangles lying wholly inside another closed convex
// element of the same joint, or null where none does. Such a triangle never shows: the way
// from the eye to it enters the blocks' union through a face no block hides, and that face is
// drawn in front of it. The margin keeps the two well apart in depth.
std::vector<std::shared_ptr<Mesh>> trimHidden(const std::vector<Element>& elements) {
    constexpr float kMargin = 0.01f;  // in the enclosing mesh's units
    struct Hull {
        std::vector<std::pair<Vec3, float>> planes;
        Mat4 toMesh;
        Vec3 lo, hi;  // bounds in the joint's frame
    };
    std::vector<Hull> hulls(elements.size());
    for (size_t k = 0; k < elements.size(); ++k) {
        const Element& e = elements[k];
        hulls[k].planes = hullOf(*e.mesh);
        if (hulls[k].planes.empty()) continue;
        hulls[k].toMesh = e.local.inverse();
        worldBounds(e.local, e.mesh->boundsMin(), e.mesh->boundsMax(), &hulls[k].lo, &hulls[k].hi);
    }
    auto inside = [&](const Hull& h, Vec3 p) {
        if (p.x < h.lo.x || p.y < h.lo.y || p.z < h.lo.z || p.x > h.hi.x || p.y > h.hi.y ||
            p.z > h.hi.z)
            return false;
        const Vec3 q = h.toMesh.transformPoint(p);
        for (const auto& [n, d] : h.planes)
            if (dot(n, q) > d - kMargin) return false;
        return true;
    };
    std::vector<std::shared_ptr<Mesh>> out(elements.size());
    for (size_t k = 0; k < elements.size(); ++k) {
        const Element& e = elements[k];
        const Mesh& m = *e.mesh;
        const auto count = uint32_t(m.vertices.size());
        std::vector<uint32_t> kept;
        bool trimmed = false;
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            const uint32_t* t = &m.indices[i];
            bool hidden = false;
            if (t[0] < count && t[1] < count && t[2] < count) {
                const Vec3 c[3] = {e.local.transformPoint(m.vertices[t[0]]),
                                   e.local.transformPoint(m.vertices[t[1]]),
                                   e.local.transformPoint(m.vertices[t[2]])};
                for (size_t o = 0; o < elements.size() && !hidden; ++o)
                    hidden = o != k && elements[o].joint == e.joint && !hulls[o].planes.empty() &&
                             inside(hulls[o], c[0]) && inside(hulls[o], c[1]) &&
                             inside(hulls[o], c[2]);
            }
            if (hidden)
                trimmed = true;
            else
                kept.insert(kept.end(), t, t + 3);
        }
        if (!trimmed) continue;
        auto cut = std::make_shared<Mesh>();
        cut->name = m.name;
        cut->closed = m.closed;
        cut->vertices = m.vertices;
        cut->indices = std::move(kept);
        out[k] = cut;
    }
    return out;
}

// A figure stays within this many body units of its waist, whatever its pose or costume.
constexpr float kFigureReach = 2.5f;

}  // namespace

GlRenderer::~GlRenderer() { shutdown(); }

bool GlRenderer::init(std::string* error) {
    if (ready_) return true;
    for (int shadows = 0; shadows < 2; ++shadows)
        for (int rim = 0; rim < 2; ++rim) {
            const std::string fragment = std::string(shadows ? "#define SHADOWS\n" : "") +
                                         (rim ? "#define RIM\n" : "") + shaders::litFragment;
            LitProgram& p = lit_[shadows][rim];
            if (!p.program.build(shaders::litVertex, fragment.c_str(), error)) {
                destroyPrograms();
                return false;
            }
            p.viewProj = p.program.uniform("uViewProj");
            p.camPos = p.program.uniform("uCamPos");
            p.light = p.program.uniform("uLight");
            p.blobs = p.program.uniform("uBlobs");
            p.blobCount = p.program.uniform("uBlobCount");
        }
    if (!flat_.build(shaders::flatVertex, shaders::flatFragment, error) ||
        !plain_.build(shaders::flatVertex, shaders::plainFragment, error) ||
        !oneColour_.build((std::string("#define ONE_COLOUR\n") + shaders::flatVertex).c_str(),
                          (std::string("#define ONE_COLOUR\n") + shaders::plainFragment).c_str(),
                          error)) {
        destroyPrograms();
        return false;
    }
    flatViewProj_ = flat_.uniform("uViewProj");
    flatShape_ = flat_.uniform("uShape");
    plainViewProj_ = plain_.uniform("uViewProj");
    oneColourViewProj_ = oneColour_.uniform("uViewProj");

    glGenBuffers(1, &instanceVbo_);
    glGenVertexArrays(1, &flatVao_);
    glGenBuffers(1, &flatVbo_);
    glBindVertexArray(flatVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    const GLsizei stride = sizeof(FlatVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, (void*)(5 * sizeof(float)));
    glBindVertexArray(0);
    ready_ = true;
    return true;
}

void GlRenderer::shutdown() {
    if (!ready_) return;
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    meshes_.clear();
    costumes_.clear();
    glDeleteVertexArrays(1, &flatVao_);
    glDeleteBuffers(1, &flatVbo_);
    glDeleteBuffers(1, &instanceVbo_);
    destroyPrograms();
    ready_ = false;
}

void GlRenderer::destroyPrograms() {
    for (auto& row : lit_)
        for (LitProgram& p : row) p.program.destroy();
    flat_.destroy();
    plain_.destroy();
    oneColour_.destroy();
}

GlRenderer::GpuMesh* GlRenderer::upload(const std::shared_ptr<Mesh>& mesh) {
    if (!mesh || mesh->indices.empty() || mesh->vertices.empty()) return nullptr;
    GpuMesh& g = meshes_[mesh.get()];
    g.lastUsed = frame_;
    // A mesh freed and a new one at the same address: the weak handle tells them apart.
    bool same = !g.source.expired() && g.source.lock() == mesh;
    if (same && g.version == mesh->version && g.vao) return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ebo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        // Positions with face normals: the light is the same all over a flat face, so it is
        // worked out once a corner rather than once a pixel.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3), (void*)0);
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3), (void*)sizeof(Vec3));
        // The per-instance attributes; drawLit points them into the instance buffer.
        for (GLuint a = 1; a <= 5; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    flatShaded(*mesh, vertices, indices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vec3)), vertices.data(),
                 GL_DYNAMIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    g.source = mesh;
    g.version = mesh->version;
    g.lo = mesh->boundsMin();
    g.hi = mesh->boundsMax();
    g.count = GLsizei(indices.size());
    return g.count ? &g : nullptr;
}

void GlRenderer::dropUnused() {
    // Meshes not drawn for a while (destroyed objects, old view-cone meshes) give their buffers
    // back.
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.lastUsed > 120 || it->second.source.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ebo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

void GlRenderer::collect(Scene& scene, Frame& f) {
    // The scene keeps its render components between frames, in object and component order.
    for (RenderComponent* rc : scene.findComponents<RenderComponent>()) {
        if (!rc->enabled()) continue;
        SceneObject& o = rc->object();
        switch (rc->renderKind()) {
            case RenderKind::Mesh: {
                auto* mr = static_cast<MeshRenderer*>(rc);
                if (!mr->currentMesh() || !mr->sharedMaterial) break;
                if (mr->opacity <= 0.f) break;
                const bool translucent = mr->sharedMaterial->translucent() || mr->opacity < 1.f;
                // Characters' shadows fall whether or not they are in view.
                if (!translucent && mr->blobShadow > 0) {
                    Vec3 p = o.position();
                    f.blobs.insert(f.blobs.end(), {p.x, p.y, p.z, mr->blobShadow});
                }
                const Mat4 model = o.localToWorldMatrix();
                Vec3 lo, hi;
                GpuMesh* g = nullptr;
                if (translucent && isGroundMark(*mr)) {
                    // Rebuilt every frame and streamed: no buffer of its own.
                    if (mr->mesh->indices.empty()) break;
                    worldBounds(model, mr->mesh->boundsMin(), mr->mesh->boundsMax(), &lo, &hi);
                } else {
                    g = upload(mr->mesh);
                    if (!g) break;
                    worldBounds(model, g->lo, g->hi, &lo, &hi);
                }
                if (options_.cull && !f.boxInView(lo, hi)) {
                    ++stats_.culled;
                    break;
                }
                if (translucent)
                    f.translucent.push_back({f.depthOf(o.position()), rc});
                else
                    f.opaque.push_back({f.depthOf(o.position()), mr, g, model, lo, hi});
                break;
            }
            case RenderKind::Sprite:
            case RenderKind::Trail:
                f.translucent.push_back({f.depthOf(o.position()), rc});
                break;
            case RenderKind::Particles: {
                auto* ps = static_cast<ParticleSystem*>(rc);
                if (ps->particles().empty()) break;
                Vec3 c{};
                for (const auto& p : ps->particles()) c += p.position;
                f.translucent.push_back({f.depthOf(c / float(ps->particles().size())), rc});
                break;
            }
            case RenderKind::Figure: {
                auto* fr = static_cast<FigureRenderer*>(rc);
                const Vec3 p = o.position(), s = o.lossyScale();
                const float size = fr->scale * std::max({s.x, s.y, s.z});
                if (fr->shadowRadius > 0)
                    f.figureBlobs.insert(
                        f.figureBlobs.end(),
                        {p.x, p.y, p.z, fr->shadowRadius * fr->scale * std::max(s.x, s.z)});
                if (!options_.cull ||
                    f.sphereInView(p + Vec3(0, 0.9f * size, 0), kFigureReach * size))
                    f.figures.push_back(fr);
                else
                    ++stats_.culled;
                break;
            }
        }
    }
}

void GlRenderer::gatherShadows(Frame& f) {
    f.blobs.insert(f.blobs.end(), f.figureBlobs.begin(), f.figureBlobs.end());
}

void GlRenderer::blobsNear(const Frame& f, Vec3 lo, Vec3 hi, std::vector<float>& out) const {
    // Only the shadows that can fall on this mesh go to the shader: a loop over every
    // character for every pixel halves the frame rate of a software rasteriser.
    out.clear();
    const auto& b = f.blobs;
    for (size_t i = 0; i + 3 < b.size() && out.size() < 4 * size_t(shaders::kMaxBlobs); i += 4) {
        float x = b[i], y = b[i + 1], z = b[i + 2], r = b[i + 3];
        if (x + r < lo.x || x - r > hi.x || z + r < lo.z || z - r > hi.z) continue;
        if (y + 0.15f < lo.y || y - 4.f > hi.y) continue;  // the shader's reach below the feet
        out.insert(out.end(), {x, y, z, r});
    }
}

size_t GlRenderer::addInstance(const Mat4& model, const Color& color) {
    Instance in;
    std::copy(model.m, model.m + 16, in.model);
    toFloats(color, in.color);
    instances_.push_back(in);
    return instances_.size() - 1;
}

const std::vector<std::shared_ptr<Mesh>>& GlRenderer::trimmedBlocks(const FigureRenderer& fr) {
    std::vector<uint32_t> key;
    auto put = [&](const void* data, size_t bytes) {
        const size_t at = key.size();
        key.resize(at + (bytes + 3) / 4);
        std::memcpy(key.data() + at, data, bytes);
    };
    for (const auto& p : fr.pieces) {
        const Mesh* mesh = p.mesh.get();
        const uint64_t version = mesh ? mesh->version : 0;
        put(&p.joint, sizeof p.joint);
        put(&mesh, sizeof mesh);
        put(&version, sizeof version);
        put(&p.offset, sizeof p.offset);
        put(&p.scale, sizeof p.scale);
        put(&p.rotation, sizeof p.rotation);
    }
    auto it = costumes_.find(key);
    if (it != costumes_.end()) {
        bool same = it->second.sources.size() == fr.pieces.size();
        for (size_t j = 0; same && j < fr.pieces.size(); ++j)
            same = it->second.sources[j].lock() == fr.pieces[j].mesh;
        if (same) return it->second.blocks;
        costumes_.erase(it);
    }
    if (costumes_.size() >= 64) costumes_.clear();  // costumes come and go; a few are worn
    // The pieces are kept alive by the figure; the trimmed meshes by this map.
    std::vector<Element> elements;
    const Mesh* box = Mesh::box().get();
    const Mesh* sphere = Mesh::sphere().get();
    for (const auto& part : FigureRenderer::bodyParts())
        elements.push_back({part.round ? sphere : box,
                            Mat4::trs(part.centre, Quat::identity(), part.size), part.joint});
    const size_t parts = elements.size();
    std::vector<size_t> pieceAt;  // into elements, or none for a piece not drawn
    for (const auto& p : fr.pieces) {
        const bool drawn = p.joint >= 0 && p.joint < kJointCount && p.mesh;
        pieceAt.push_back(drawn ? elements.size() : SIZE_MAX);
        if (drawn)
            elements.push_back({p.mesh.get(), Mat4::trs(p.offset, p.rotation, p.scale), p.joint});
    }
    std::vector<std::shared_ptr<Mesh>> cut = trimHidden(elements);
    std::vector<std::shared_ptr<Mesh>> blocks(cut.begin(), cut.begin() + long(parts));
    for (size_t at : pieceAt) blocks.push_back(at == SIZE_MAX ? nullptr : cut[at]);
    Costume costume{{}, std::move(blocks)};
    for (const auto& p : fr.pieces) costume.sources.push_back(p.mesh);
    return costumes_.emplace(std::move(key), std::move(costume)).first->second.blocks;
}

void GlRenderer::planFigures(Frame& f) {
    // The blocks of the bodies in view are instances of the shared box and sphere, so no body
    // is rebuilt or uploaded a frame. The blocks no shadow reaches (most of a body: only what
    // is near the ground can be darkened) share a draw without the shadow loop; the others
    // share one while their shadows together fit the shader. The costume pieces are gathered
    // the same way by mesh, each bringing its colour.
    struct Batch {
        GpuMesh* mesh;
        bool closed, shadowed;
        std::vector<Instance> items{};
        std::vector<float> blobs{};
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    };
    std::vector<LitDraw> pieceDraws;
    auto flush = [&](Batch& b, std::vector<LitDraw>& out) {
        if (b.items.empty()) return;
        const size_t first = instances_.size();
        instances_.insert(instances_.end(), b.items.begin(), b.items.end());
        out.push_back({b.mesh, b.closed, true, first, b.items.size(), b.blobs, b.lo, b.hi});
        b = {b.mesh, b.closed, b.shadowed};
    };
    std::vector<float> near;
    // Into the batch of its mesh, near or far from shadows, after the draws in `out`.
    auto add = [&](std::vector<Batch>& batches, GpuMesh* g, bool closed, const Mat4& m, Color color,
                   std::vector<LitDraw>& out) {
        Vec3 lo, hi;
        worldBounds(m, g->lo, g->hi, &lo, &hi);
        blobsNear(f, lo, hi, near);
        const bool shadowed = !near.empty();
        auto it = std::find_if(batches.begin(), batches.end(), [&](const Batch& b) {
            return b.mesh == g && b.closed == closed && b.shadowed == shadowed;
        });
        if (it == batches.end()) it = batches.insert(batches.end(), Batch{g, closed, shadowed});
        Batch& b = *it;
        if (shadowed) {
            std::vector<float> joined = joinBlobs(b.blobs, near);
            if (joined.size() > 4 * size_t(shaders::kMaxBlobs) && !b.items.empty()) {
                flush(b, out);
                joined = near;
            }
            b.blobs = std::move(joined);
        }
        Instance in;
        std::copy(m.m, m.m + 16, in.model);
        toFloats(color, in.color);
        b.items.push_back(in);
        b.lo = {std::min(b.lo.x, lo.x), std::min(b.lo.y, lo.y), std::min(b.lo.z, lo.z)};
        b.hi = {std::max(b.hi.x, hi.x), std::max(b.hi.y, hi.y), std::max(b.hi.z, hi.z)};
    };
    GpuMesh* const shapes[2] = {upload(Mesh::box()), upload(Mesh::sphere())};
    std::vector<Batch> bodies, pieces;
    static const std::vector<std::shared_ptr<Mesh>> whole;
    for (FigureRenderer* fr : f.figures) {
        Mat4 joints[kJointCount];
        fr->jointMatrices(joints);
        const auto& blocks = options_.trimHidden ? trimmedBlocks(*fr) : whole;
        size_t block = 0;  // into blocks
        Color body = fr->bodyMaterial ? fr->bodyMaterial->color : Color::white();
        body.a = 1;
        for (const auto& part : FigureRenderer::bodyParts()) {
            const Mat4 m = joints[part.joint] * Mat4::trs(part.centre, Quat::identity(), part.size);
            const size_t b = block++;
            GpuMesh* g = b < blocks.size() && blocks[b] ? upload(blocks[b]) : shapes[part.round];
            if (!g) continue;
            add(bodies, g, true, m, body, f.figureDraws);
        }
        for (const auto& p : fr->pieces) {
            const size_t b = block++;
            if (p.joint < 0 || p.joint >= kJointCount || !p.mesh) continue;
            const Mat4 m = joints[p.joint] * Mat4::trs(p.offset, p.rotation, p.scale);
            GpuMesh* g = upload(b < blocks.size() && blocks[b] ? blocks[b] : p.mesh);
            if (!g) continue;
            Color color = body;
            if (p.material) {
                color = p.material->color;
                color.a = 1;
            }
            add(pieces, g, p.mesh->closed, m, color, pieceDraws);
        }
        ++stats_.opaque;
    }
    for (Batch& b : bodies) flush(b, f.figureDraws);
    for (Batch& b : pieces) flush(b, pieceDraws);
    // After the bodies: where a piece's face lies on a block's, the piece shows.
    f.figureDraws.insert(f.figureDraws.end(), pieceDraws.begin(), pieceDraws.end());
}

void GlRenderer::planOpaque(Frame& f) {
    // Near to far, so hidden pixels fail the depth test before shading.
    std::stable_sort(f.opaque.begin(), f.opaque.end(),
                     [](const auto& a, const auto& b) { return a.depth < b.depth; });
    // Renderers of one mesh in one colour share a draw, the nearest group first (in a draw
    // of several colours, the order of faces meeting at one depth would change). Each draw
    // carries the shadows that can fall on any of its instances (a pixel out of a shadow's
    // reach is not changed by it), up to the shader's limit.
    struct Group {
        GpuMesh* mesh;
        bool closed;
        Color color;
        float rim;
        std::vector<size_t> members;  // into f.opaque, near to far
    };
    std::vector<Group> groups;
    for (size_t i = 0; i < f.opaque.size(); ++i) {
        const Frame::Opaque& o = f.opaque[i];
        const Color color = o.color();
        const float rim = o.renderer->blobShadow > 0 ? 1.f : 0.f;
        const bool closed = o.renderer->mesh->closed;
        auto same = [&](const Group& g) {
            return g.mesh == o.mesh && g.closed == closed && g.rim == rim && g.color.r == color.r &&
                   g.color.g == color.g && g.color.b == color.b;
        };
        auto it =
            options_.instance ? std::find_if(groups.begin(), groups.end(), same) : groups.end();
        if (it == groups.end()) {
            groups.push_back({o.mesh, closed, color, rim, {}});
            it = groups.end() - 1;
        }
        it->members.push_back(i);
    }
    std::vector<float> near, merged;
    std::vector<size_t> shaded, run;
    auto flush = [&](const Group& g, size_t first, Vec3 lo, Vec3 hi) {
        opaqueDraws_.push_back(
            {g.mesh, g.closed, g.rim > 0, first, instances_.size() - first, merged, lo, hi, {}});
        if (options_.shadowPatches) planPatches(f, opaqueDraws_.back(), run);
        run.clear();
    };
    for (const Group& g : groups) {
        // First every instance no shadow reaches, in one draw without the shadow loop.
        size_t first = instances_.size();
        shaded.clear();
        for (size_t i : g.members) {
            const Frame::Opaque& o = f.opaque[i];
            blobsNear(f, o.lo, o.hi, near);
            if (!near.empty()) {
                shaded.push_back(i);
                continue;
            }
            addInstance(o.model, o.color());
        }
        if (instances_.size() > first)
            opaqueDraws_.push_back(
                {g.mesh, g.closed, g.rim > 0, first, instances_.size() - first, {}});
        // Then the others, gathered while their shadows together fit the shader.
        merged.clear();
        first = instances_.size();
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (size_t i : shaded) {
            const Frame::Opaque& o = f.opaque[i];
            blobsNear(f, o.lo, o.hi, near);
            std::vector<float> joined = joinBlobs(merged, near);
            if (joined.size() > 4 * size_t(shaders::kMaxBlobs) && instances_.size() > first) {
                flush(g, first, lo, hi);
                first = instances_.size();
                joined = near;
                lo = {1e30f, 1e30f, 1e30f};
                hi = {-1e30f, -1e30f, -1e30f};
            }
            merged = std::move(joined);
            lo = {std::min(lo.x, o.lo.x), std::min(lo.y, o.lo.y), std::min(lo.z, o.lo.z)};
            hi = {std::max(hi.x, o.hi.x), std::max(hi.y, o.hi.y), std::max(hi.z, o.hi.z)};
            addInstance(o.model, o.color());
            run.push_back(i);
        }
        if (instances_.size() > first) flush(g, first, lo, hi);
        stats_.opaque += int(g.members.size());
    }
}

void GlRenderer::addQuad(Vec3 c, Vec3 ax, Vec3 ay, Color k) {
    auto v = [&](float u, float w) {
        Vec3 p = c + ax * u + ay * w;
        return FlatVertex{p.x, p.y, p.z, u, w, k.r, k.g, k.b, k.a};
    };
    scratch_.insert(scratch_.end(), {v(-1, -1), v(1, -1), v(1, 1), v(-1, -1), v(1, 1), v(-1, 1)});
}

void GlRenderer::addSprite(const SpriteRenderer& sr, const Frame& f) {
    const SceneObject& o = sr.object();
    Vec3 s = o.lossyScale();
    float hx = sr.size.x * 0.5f, hy = sr.size.y * 0.5f;
    if (sr.billboard)
        addQuad(o.position(), f.camRight * (hx * s.x), f.camUp * (hy * s.y), sr.color);
    else  // flat on the local XZ plane, the mark's top towards local +z
        addQuad(o.position(), o.localToWorldDirection({1, 0, 0}) * (hx * s.x),
                o.localToWorldDirection({0, 0, 1}) * (hy * s.z), sr.color);
}

void GlRenderer::addTrail(const TrailRenderer& tr, const Frame& f, double now) {
    const auto& pts = tr.points();
    float life = std::max(tr.time, 1e-4f);
    // Head first: the object's position, then the recorded points newest to oldest, each
    // with its age as a share of the trail's time (0 head, 1 tail).
    line_.clear();
    strip_.clear();
    line_.push_back({tr.object().position(), 0.f});
    for (auto it = pts.rbegin(); it != pts.rend(); ++it)
        line_.push_back({it->position, clamp01(float(now - it->time) / life)});
    if (line_.size() < 2) return;
    for (size_t i = 0; i < line_.size(); ++i) {
        Vec3 p = line_[i].first;
        Vec3 a = line_[i > 0 ? i - 1 : 0].first, b = line_[std::min(i + 1, line_.size() - 1)].first;
        // Across the path and facing the camera; narrowing to nothing at the tail.
        Vec3 side = normalize(cross(b - a, f.camPos - p));
        float age = line_[i].second;
        float half = tr.width * 0.5f * (1 - age);
        Color k = tr.colorGradient.evaluate(age);
        Vec3 l = p - side * half, r = p + side * half;
        strip_.push_back({l.x, l.y, l.z, age, -1, k.r, k.g, k.b, k.a});
        strip_.push_back({r.x, r.y, r.z, age, 1, k.r, k.g, k.b, k.a});
    }
    // As separate triangles, each with its corners in the order a strip gives them, so that
    // trails share a draw.
    for (size_t i = 0; i + 2 < strip_.size(); ++i) {
        const size_t a = i % 2 ? i + 1 : i, b = i % 2 ? i : i + 1;
        scratch_.insert(scratch_.end(), {strip_[a], strip_[b], strip_[i + 2]});
    }
}

bool GlRenderer::isGroundMark(const MeshRenderer& mr) const {
    return options_.flatGroundMarks && mr.flatOnGround;
}

void GlRenderer::addGroundMark(const MeshRenderer& mr) {
    // Lit as facing straight up without shadows: the colour is the same for every pixel.
    const Mesh& mesh = *mr.mesh;
    Color k = mr.sharedMaterial->color;
    const float light = shaders::upFacingLight(kLight.y);
    k.r *= light;
    k.g *= light;
    k.b *= light;
    const Mat4 model = mr.object().localToWorldMatrix();
    corners_.clear();
    for (const Vec3& v : mesh.vertices) corners_.push_back(model.transformPoint(v));
    const std::vector<uint32_t>& indices =
        options_.broadMarks && broadFan(corners_, mesh.indices, rim_, fan_) ? fan_ : mesh.indices;
    const auto n = uint32_t(corners_.size());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a >= n || b >= n || c >= n) continue;  // would read outside the mesh
        for (uint32_t v : {a, b, c}) {
            const Vec3 p = corners_[v];
            scratch_.push_back({p.x, p.y, p.z, 0, 0, k.r, k.g, k.b, k.a});
        }
    }
}

void GlRenderer::useProgram(const GlProgram& p) {
    if (currentProgram_ == p.id()) return;
    currentProgram_ = p.id();
    glUseProgram(currentProgram_);
}

void GlRenderer::drawFlat(const std::vector<FlatVertex>& verts, GLenum mode, int shape) {
    if (verts.empty()) return;
    if (shape == kOneColour) {
        useProgram(oneColour_);
    } else if (shape < 0) {
        useProgram(plain_);
    } else {
        useProgram(flat_);
        glUniform1i(flatShape_, shape);
    }
    glBindVertexArray(flatVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(FlatVertex)), verts.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(mode, 0, GLsizei(verts.size()));
    ++stats_.drawCalls;
    stats_.triangles +=
        mode == GL_TRIANGLES ? verts.size() / 3 : (verts.size() >= 2 ? verts.size() - 2 : 0);
}

void GlRenderer::uploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances_.size() * sizeof(Instance)),
                 instances_.empty() ? nullptr : instances_.data(), GL_STREAM_DRAW);
}

void GlRenderer::planPatches(const Frame& f, LitDraw& d, const std::vector<size_t>& members) {
    // The whole surface is drawn without shadows, then again over the same depth inside the
    // screen rectangles where the shadows can fall on it, with those shadows only: the shadow
    // loop runs where it can change a pixel. Each rectangle redraws only the instances its
    // shadows reach; on the others the shadows change no pixel.
    std::vector<Patch>& patches = d.patches;
    patches.clear();
    for (size_t i = 0; i + 3 < d.blobs.size(); i += 4) {
        const float x = d.blobs[i], y = d.blobs[i + 1], z = d.blobs[i + 2], r = d.blobs[i + 3];
        // The shader's reach (the radius around it, from 4 below to 0.15 above) on this draw.
        const Vec3 lo{std::max(x - r, d.lo.x), std::max(y - 4.f, d.lo.y), std::max(z - r, d.lo.z)};
        const Vec3 hi{std::min(x + r, d.hi.x), std::min(y + 0.15f, d.hi.y),
                      std::min(z + r, d.hi.z)};
        if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z || !f.boxInView(lo, hi)) continue;
        Patch patch{0, 0, f.width, f.height, {x, y, z, r}};
        float ax = 1e30f, ay = 1e30f, bx = -1e30f, by = -1e30f;
        bool whole = false;
        for (int c = 0; c < 8; ++c) {
            const Vec3 p{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z};
            const Mat4& m = f.viewProj;
            const float cw = m.at(3, 0) * p.x + m.at(3, 1) * p.y + m.at(3, 2) * p.z + m.at(3, 3);
            if (cw < 1e-3f) {
                whole = true;  // a corner at or behind the eye: no bounded rectangle
                break;
            }
            const float cx = m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3);
            const float cy = m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3);
            ax = std::min(ax, cx / cw);
            bx = std::max(bx, cx / cw);
            ay = std::min(ay, cy / cw);
            by = std::max(by, cy / cw);
        }
        if (!whole) {
            auto px = [](float ndc, int size) {
                return std::clamp(ndc * 0.5f + 0.5f, -1.f, 2.f) * float(size);
            };
            patch.x0 = std::max(0, int(std::floor(px(ax, f.width))) - 2);
            patch.x1 = std::min(f.width, int(std::ceil(px(bx, f.width))) + 2);
            patch.y0 = std::max(0, int(std::floor(px(ay, f.height))) - 2);
            patch.y1 = std::min(f.height, int(std::ceil(px(by, f.height))) + 2);
        }
        if (patch.x0 >= patch.x1 || patch.y0 >= patch.y1) continue;
        // Overlapping patches become one, until none overlap: a pixel is then drawn in at
        // most one patch, with every shadow that reaches it.
        for (bool joined = true; joined;) {
            joined = false;
            for (size_t k = 0; k < patches.size(); ++k) {
                const Patch& o = patches[k];
                if (o.x1 <= patch.x0 || patch.x1 <= o.x0 || o.y1 <= patch.y0 || patch.y1 <= o.y0)
                    continue;
                patch.x0 = std::min(patch.x0, o.x0);
                patch.y0 = std::min(patch.y0, o.y0);
                patch.x1 = std::max(patch.x1, o.x1);
                patch.y1 = std::max(patch.y1, o.y1);
                patch.blobs.insert(patch.blobs.end(), o.blobs.begin(), o.blobs.end());
                patches.erase(patches.begin() + long(k));
                joined = true;
                break;
            }
        }
        patches.push_back(std::move(patch));
    }
    for (Patch& p : patches) {
        p.first = instances_.size();
        for (size_t i : members) {
            const Frame::Opaque& o = f.opaque[i];
            bool reached = false;
            for (size_t k = 0; k + 3 < p.blobs.size() && !reached; k += 4) {
                const float x = p.blobs[k], y = p.blobs[k + 1], z = p.blobs[k + 2],
                            r = p.blobs[k + 3];
                reached = !(x + r < o.lo.x || x - r > o.hi.x || z + r < o.lo.z || z - r > o.hi.z ||
                            y + 0.15f < o.lo.y || y - 4.f > o.hi.y);
            }
            if (reached) addInstance(o.model, o.color());
        }
        p.count = instances_.size() - p.first;
    }
}

void GlRenderer::drawLit(const LitDraw& d, const Frame* f) {
    if (d.closed)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    if (!f || d.blobs.empty() || !options_.shadowPatches) {
        drawInstances(d, d.first, d.count, d.blobs.data(), GLint(d.blobs.size() / 4));
        return;
    }
    drawInstances(d, d.first, d.count, nullptr, 0);
    if (d.patches.empty()) return;
    glEnable(GL_SCISSOR_TEST);
    for (const Patch& p : d.patches) {
        if (!p.count) continue;
        glScissor(p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0);
        drawInstances(d, p.first, p.count, p.blobs.data(), GLint(p.blobs.size() / 4));
    }
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::drawInstances(const LitDraw& d, size_t first, size_t instances, const float* blobs,
                               GLint count) {
    const LitProgram& p = lit_[count > 0][d.rim];
    useProgram(p.program);
    if (count > 0) {
        glUniform1i(p.blobCount, count);
        glUniform4fv(p.blobs, count, blobs);
    }
    glBindVertexArray(d.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const auto stride = GLsizei(sizeof(Instance));
    const size_t base = first * sizeof(Instance);
    for (GLuint col = 0; col < 4; ++col)
        glVertexAttribPointer(1 + col, 4, GL_FLOAT, GL_FALSE, stride,
                              (void*)(base + offsetof(Instance, model) + col * 4 * sizeof(float)));
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride,
                          (void*)(base + offsetof(Instance, color)));
    glDrawElementsInstanced(GL_TRIANGLES, d.mesh->count, GL_UNSIGNED_INT, nullptr,
                            GLsizei(instances));
    ++stats_.drawCalls;
    stats_.triangles += uint64_t(d.mesh->count / 3) * instances;
}

Camera* GlRenderer::beginFrame(Engine& engine, int width, int height) {
    ++frame_;
    instances_.clear();
    opaqueDraws_.clear();
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Camera* camera =
        engine.hasActiveScene() ? engine.activeScene().mainCameraComponent<Camera>() : nullptr;
    if (camera && !(camera->live())) camera = nullptr;
    Color bg = camera ? camera->backgroundColor : kNoCameraBackground;
    glClearColor(bg.r, bg.g, bg.b, 1.f);
    glClearDepthf(1.f);
    glClearStencil(0);
    // Nothing reads the stencil, but the target packs it with depth: clearing both lets the
    // driver fill whole words (a software GL otherwise keeps the stencil bits word by word, and
    // a tiled GPU need not load the old contents).
    glStencilMask(0xff);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return camera;
}

void GlRenderer::setUpView(const Camera& camera, int width, int height, Frame& f) {
    const SceneObject& camObj = camera.object();
    f.view = camera.viewMatrix();
    f.viewProj = camera.projectionMatrix(float(width) / float(height)) * f.view;
    f.camPos = camObj.position();
    f.camRight = camObj.right();
    f.camUp = camObj.up();
    f.width = width;
    f.height = height;
    f.setPlanes();
}

void GlRenderer::drawOpaque(const Frame& f) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);  // the view mirrors z, so outward windings arrive clockwise
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    for (const auto& row : lit_)
        for (const LitProgram& p : row) {
            useProgram(p.program);
            glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, f.viewProj.m);
            glUniform3f(p.camPos, f.camPos.x, f.camPos.y, f.camPos.z);
            glUniform3f(p.light, kLight.x, kLight.y, kLight.z);
        }
    // Figures are small on screen: their shadows go in one pass rather than a second one
    // over the patches, which would send the whole body again.
    for (const LitDraw& d : f.figureDraws) drawLit(d);
    for (const LitDraw& d : opaqueDraws_) drawLit(d, &f);
}

void GlRenderer::drawTranslucent(Frame& f, double now) {
    // Far to near, blended, testing but not writing depth.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -2.f);  // marks lying on a floor win over it
    glUseProgram(plain_.id());
    glUniformMatrix4fv(plainViewProj_, 1, GL_FALSE, f.viewProj.m);
    glUseProgram(oneColour_.id());
    glUniformMatrix4fv(oneColourViewProj_, 1, GL_FALSE, f.viewProj.m);
    glUseProgram(flat_.id());
    glUniformMatrix4fv(flatViewProj_, 1, GL_FALSE, f.viewProj.m);
    currentProgram_ = flat_.id();
    // Flat things next to each other in the order that are drawn the same way (ground marks,
    // sprites of one shape, particles, trails) go out in one draw: within a draw the triangles
    // blend in the order given, as separate draws would.
    constexpr int kNoBatch = -100;
    int batch = kNoBatch;  // how scratch_ is to be drawn
    auto flush = [&] {
        if (batch != kNoBatch) drawFlat(scratch_, GL_TRIANGLES, batch);
        batch = kNoBatch;
        scratch_.clear();
    };
    auto join = [&](int shape) {
        if (batch != shape) flush();
        batch = shape;
    };
    for (const auto& t : f.translucent) {
        ++stats_.translucent;
        switch (t.item->renderKind()) {
            case RenderKind::Mesh: {
                auto* mr = static_cast<MeshRenderer*>(t.item);
                if (isGroundMark(*mr)) {
                    join(kOneColour);
                    addGroundMark(*mr);
                    break;
                }
                flush();
                drawLit(f.translucentDraws[t.draw]);
                glDisable(GL_CULL_FACE);
                break;
            }
            case RenderKind::Sprite: {
                auto* sr = static_cast<SpriteRenderer*>(t.item);
                join(int(sr->shape));
                addSprite(*sr, f);
                break;
            }
            case RenderKind::Trail:
                join(-1);
                addTrail(*static_cast<TrailRenderer*>(t.item), f, now);
                break;
            case RenderKind::Particles:
                join(int(SpriteShape::Circle));
                for (const auto& p : static_cast<ParticleSystem*>(t.item)->particles())
                    addQuad(p.position, f.camRight * (p.size * 0.5f), f.camUp * (p.size * 0.5f),
                            p.color);
                break;
            case RenderKind::Figure:
                break;
        }
    }
    flush();
}

void GlRenderer::endFrame() {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
    currentProgram_ = 0;
    if (frame_ % 60 == 0) dropUnused();
}

void GlRenderer::render(Engine& engine, int width, int height) {
    stats_ = {};
    if (!ready_ || width <= 0 || height <= 0) return;
    Camera* camera = beginFrame(engine, width, height);
    if (!camera) return;
    Frame f;
    setUpView(*camera, width, height, f);
    collect(engine.activeScene(), f);
    collect(engine.persistentScene(), f);
    gatherShadows(f);
    planFigures(f);
    planOpaque(f);
    planTranslucent(f);
    uploadInstances();
    drawOpaque(f);
    drawTranslucent(f, engine.time.gameTime());
    endFrame();
}

void GlRenderer::planTranslucent(Frame& f) {
    std::stable_sort(
        f.translucent.begin(), f.translucent.end(),
        [](const Frame::Translucent& a, const Frame::Translucent& b) { return a.depth > b.depth; });
    std::vector<float> near;
    for (auto& t : f.translucent) {
        if (t.item->renderKind() != RenderKind::Mesh) continue;
        auto* mr = static_cast<MeshRenderer*>(t.item);
        if (isGroundMark(*mr)) continue;
        GpuMesh* g = upload(mr->mesh);
        const Mat4 model = mr->object().localToWorldMatrix();
        Vec3 lo, hi;
        worldBounds(model, g->lo, g->hi, &lo, &hi);
        blobsNear(f, lo, hi, near);
        t.draw = f.translucentDraws.size();
        Color c = mr->sharedMaterial->color;
        c.a *= mr->opacity;
        f.translucentDraws.push_back({g, mr->mesh->closed, false, addInstance(model, c), 1, near});
    }
}

}  // namespace kr::platform
