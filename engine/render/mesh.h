#pragma once
// Triangle meshes: the shared procedural primitives and meshes built by code at run time
// (the view cone's fan). The renderer uploads a mesh again whenever its version changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"

namespace kr {

struct Mesh;

// A mesh's vertex normals, read like a vector. They may be left to be worked out when first
// read: the fans the cones rebuild every frame are never lit by them.
class MeshNormals {
  public:
    MeshNormals() = default;
    MeshNormals(const MeshNormals& o) : values_(o.values()) {}
    MeshNormals(MeshNormals&& o) noexcept : values_((o.settle(), std::move(o.values_))) {}
    MeshNormals& operator=(const MeshNormals& o) {
        if (this != &o) {
            values_ = o.values();
            pending_ = nullptr;
        }
        return *this;
    }
    MeshNormals& operator=(MeshNormals&& o) noexcept {
        o.settle();
        values_ = std::move(o.values_);
        pending_ = nullptr;
        return *this;
    }
    MeshNormals& operator=(std::vector<Vec3> v) {
        values_ = std::move(v);
        pending_ = nullptr;
        return *this;
    }

    const std::vector<Vec3>& values() const {
        settle();
        return values_;
    }
    operator const std::vector<Vec3>&() const { return values(); }
    size_t size() const { return values().size(); }
    bool empty() const { return values().empty(); }
    const Vec3& operator[](size_t i) const { return values()[i]; }
    Vec3& operator[](size_t i) { return edit()[i]; }
    auto begin() const { return values().begin(); }
    auto end() const { return values().end(); }
    auto begin() { return edit().begin(); }
    auto end() { return edit().end(); }
    void clear() { *this = std::vector<Vec3>{}; }
    void assign(size_t n, Vec3 v) { *this = std::vector<Vec3>(n, v); }

  private:
    friend struct Mesh;
    std::vector<Vec3>& edit() {
        settle();
        return values_;
    }
    void settle() const;
    mutable std::vector<Vec3> values_;
    mutable const Mesh* pending_ = nullptr;  // the mesh to work them out from when read
};

struct Mesh {
    std::string name;
    // Before the arrays it is worked out from: a copy or move of a mesh whose normals wait
    // takes them (working them out) while the source's arrays are still whole.
    MeshNormals normals;  // one per vertex, or empty
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;  // three per triangle, counter-clockwise seen from outside
    uint64_t version = 0;
    // A closed surface wound outwards: the renderer may skip its back faces. Run-time meshes
    // stay two-sided unless their code knows better.
    bool closed = false;

    // Call after editing the arrays so the renderer uploads them again.
    void markChanged() { ++version; }
    void clear();
    // Area-weighted vertex normals from the triangles; bumps the version.
    void recalculateNormals();
    // The same normals, worked out when they are first read; the arrays must then stay as
    // they are until that read, clear() or another recalculation.
    void recalculateNormalsOnRead();
    size_t triangleCount() const { return indices.size() / 3; }
    // Axis-aligned bounds of the vertices (zero for an empty mesh).
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;

    // Shared primitives; never edit them (copy into a make_shared<Mesh>(*Mesh::box()) first).
    // Sizes match the collider defaults: unit box and sphere (diameter 1), capsule and
    // cylinder of diameter 1 and height 2 along y, all centred on the origin.
    static std::shared_ptr<Mesh> box();
    static std::shared_ptr<Mesh> sphere();
    static std::shared_ptr<Mesh> capsule();
    static std::shared_ptr<Mesh> cylinder();
    // Base of diameter 1 at y = 0, tip at y = 1.
    static std::shared_ptr<Mesh> cone();
    // 1 x 1 in the XZ plane facing +y.
    static std::shared_ptr<Mesh> plane();
    // 1 x 1 in the XY plane facing -z (towards a camera looking along +z at it).
    static std::shared_ptr<Mesh> quad();
};

}  // namespace kr
