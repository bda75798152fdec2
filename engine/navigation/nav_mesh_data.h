#pragma once
// Internal to engine/navigation: one built surface's Detour mesh, query and crowd.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/navigation/nav_geometry.h"

namespace kr {

struct NavBuildSettings {
    float cellSize = 0.2f, cellHeight = 0.1f;
    float agentRadius = 0.5f, agentHeight = 2.f, agentMaxClimb = 0.4f, maxSlope = 45.f;
};

struct NavMeshData {
    struct FreeMesh {
        void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
    };
    struct FreeQuery {
        void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
    };
    struct FreeCrowd {
        void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
    };
    std::unique_ptr<dtNavMesh, FreeMesh> mesh;
    std::unique_ptr<dtNavMeshQuery, FreeQuery> query;
    std::unique_ptr<dtCrowd, FreeCrowd> crowd;
    dtQueryFilter filter;
    int crowdCapacity = 0;
    int polygons = 0;
    float maxAgentRadius = 1;

    // Builds mesh and query from the geometry; false (and no mesh) when nothing is walkable.
    bool build(const NavGeometry& geometry, const NavBuildSettings& settings, std::string* error);
    // Builds since the start that took a kept earlier build's tile data (same geometry and
    // settings) instead of building it again.
    static size_t reusedBuilds();
    // A fresh, empty crowd on the mesh.
    bool makeCrowd(int capacity);
    // Nearest polygon within the box of half extents around p.
    dtPolyRef nearest(Vec3 p, Vec3 halfExtents, Vec3* onMesh) const;

  private:
    // Takes Detour's tile data (freed with the mesh, or here when the mesh cannot start).
    bool initMeshAndQuery(unsigned char* data, int size, std::string* error);
};

inline Vec3 toVec(const float* v) { return {v[0], v[1], v[2]}; }

// The crowd agent in `index` of the data's crowd, or null when not seated.
const dtCrowdAgent* crowdAgent(const NavMeshData* d, int index);
// Path length through the crowd's corners to the end of the corridor; straight to
// `destination` while no corners are known. `complete`: the corners reach the corridor's end.
float pathLeft(const dtCrowdAgent& ag, Vec3 destination, bool* complete);

}  // namespace kr
