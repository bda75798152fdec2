#pragma once
// A navigation surface built at run time from the solid colliders under a root: colliders on
// walkable layers are ground, colliders on obstacle layers are carved out of it. Several
// surfaces may exist in a scene; each agent walks on the most recently built surface that has
// ground under it (see NavigationSystem).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/component.h"

namespace kr {

class NavGeometry;
struct NavMeshData;

class NavSurface : public Component {
  public:
    NavSurface();
    ~NavSurface() override;

    SceneObject* sourceRoot = nullptr;      // null: the whole scene
    uint32_t walkableLayers = 0xFFFFFFFFu;  // a layer in both masks counts as walkable
    uint32_t obstacleLayers = 0;
    float agentRadius = 0.5f, agentHeight = 2.f, agentMaxClimb = 0.4f, cellSize = 0.2f;
    float cellHeight = 0.1f, maxSlope = 45.f;

    // Builds (or rebuilds) the mesh from what is active now. Triggers, disabled colliders,
    // colliders of dynamic bodies and of objects carrying agents are left out. False when
    // nothing walkable was found; the surface then has no mesh and agents ignore it.
    bool build();
    bool hasMesh() const;
    int polygonCount() const;
    // Why the last build failed, empty after a success.
    const std::string& buildError() const { return error_; }
    // Order of the last successful build among the scene's builds (0: never built).
    uint64_t buildOrder() const { return order_; }

    // Builds in this process that took an earlier build's mesh, made from the same geometry and
    // settings (a level opened again), instead of building it anew.
    static size_t reusedBuilds();

    // The source triangles build() would use now; for tests and the benchmark.
    void collectGeometry(NavGeometry& out) const;

    void onDestroy() override;

  private:
    friend class NavigationSystem;
    std::unique_ptr<NavMeshData> data_;
    std::string error_;
    uint64_t order_ = 0;
};

}  // namespace kr
