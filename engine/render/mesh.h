#pragma once
// Triangle meshes: the shared procedural primitives and meshes built by code at run time
// (the view cone's fan). The renderer uploads a mesh again whenever its version changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"

namespace kr {

struct Mesh {
    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;      // one per vertex, or empty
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
