#pragma once
// Triangle soup a navigation surface is built from: each triangle is ground or obstacle.
#include <cstdint>
#include <vector>

#include "core/math.h"

namespace kr {

class NavGeometry {
  public:
    enum Kind : uint8_t { Obstacle = 0, Ground = 1 };

    // A box of `size` around `center` in the frame of `frame` (which may scale).
    void addBox(const Mat4& frame, Vec3 center, Vec3 size, Kind kind);
    void addSphere(Vec3 center, float radius, Kind kind);
    // A capsule of total `height` along `axis` (a unit vector) through `center`.
    void addCapsule(Vec3 center, Vec3 axis, float radius, float height, Kind kind);
    // Wound so the normal points away from `inside`, as the slope test needs outward faces.
    void addTriangle(Vec3 a, Vec3 b, Vec3 c, Vec3 inside, Kind kind);

    bool empty() const { return kinds_.empty(); }
    bool hasGround() const;
    int triangleCount() const { return int(kinds_.size()); }
    const std::vector<float>& vertices() const { return verts_; }
    const std::vector<int>& triangles() const { return tris_; }
    const std::vector<uint8_t>& kinds() const { return kinds_; }
    Vec3 boundsMin() const { return min_; }
    Vec3 boundsMax() const { return max_; }

  private:
    int vertex(Vec3 p);
    std::vector<float> verts_;
    std::vector<int> tris_;
    std::vector<uint8_t> kinds_;
    Vec3 min_{1e30f, 1e30f, 1e30f}, max_{-1e30f, -1e30f, -1e30f};
};

}  // namespace kr
