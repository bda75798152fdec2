#include "engine/navigation/nav_mesh_data.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace kr {

namespace {
constexpr unsigned short kWalkFlag = 1;
constexpr int kVertsPerPoly = 6;
// The main ground sits this fraction of a cell below its cell's top.
constexpr float kGroundCellFill = 0.02f;
constexpr int kQueryNodes = 2048;

// Recast's heap objects freed on every return path.
struct RecastScratch {
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* polys = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    ~RecastScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

bool fail(std::string* error, const char* what) {
    if (error) *error = what;
    return false;
}

// The height of the most ground lying flat (by area): the floors the agents stand on.
bool mainGroundHeight(const NavGeometry& geo, float* height) {
    const auto& v = geo.vertices();
    const auto& t = geo.triangles();
    std::map<long, float> areaByHeight;  // keyed in millimetres
    for (int i = 0; i < geo.triangleCount(); ++i) {
        if (geo.kinds()[size_t(i)] != NavGeometry::Ground) continue;
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            const size_t at = size_t(t[size_t(i * 3 + k)]) * 3;
            p[k] = {v[at], v[at + 1], v[at + 2]};
        }
        if (std::fabs(p[0].y - p[1].y) > 1e-4f || std::fabs(p[0].y - p[2].y) > 1e-4f) continue;
        const Vec3 n = cross(p[1] - p[0], p[2] - p[0]);
        areaByHeight[std::lround(p[0].y * 1000)] += length(n);
    }
    float best = 0;
    for (auto& [mm, area] : areaByHeight)
        if (area > best) {
            best = area;
            *height = float(mm) / 1000;
        }
    return best > 0;
}

// Recast's grid for the geometry's bounds; false when the area would be too large.
bool configure(const NavGeometry& geo, const NavBuildSettings& s, rcConfig& cfg) {
    cfg = rcConfig{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    cfg.walkableHeight = std::max(3, int(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = std::max(0, int(std::floor(s.agentMaxClimb / cfg.ch)));
    cfg.walkableRadius = std::max(0, int(std::ceil(s.agentRadius / cfg.cs)));
    cfg.maxEdgeLen = int(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kVertsPerPoly;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    Vec3 lo = geo.boundsMin(), hi = geo.boundsMax();
    // Room above the highest ground for the agents standing on it.
    hi.y += s.agentHeight;
    // Recast stands the surface on the top of the cell a flat face falls into, up to a cell
    // above the face (a whole cell when it lies on a cell boundary). The grid starts so that
    // the main ground lies just under a cell top: the agents stand on the floor itself.
    if (float ground = 0; mainGroundHeight(geo, &ground)) {
        const float cells = std::ceil((ground - lo.y) / cfg.ch);
        lo.y = ground - (cells + 1 - kGroundCellFill) * cfg.ch;
    }
    const float bmin[3] = {lo.x, lo.y, lo.z}, bmax[3] = {hi.x, hi.y, hi.z};
    rcVcopy(cfg.bmin, bmin);
    rcVcopy(cfg.bmax, bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // A runaway world size would allocate gigabytes; refuse it instead.
    return double(cfg.width) * cfg.height <= 64.0 * 1024 * 1024;
}

// The geometry into the solid heightfield, filtered for where an agent can stand. Ground faces
// flat enough become walkable; obstacles stay solid and unwalkable, so they cut holes into the
// ground they stand on. Null on success, else the step that failed.
const char* rasterise(rcContext& ctx, const rcConfig& cfg, const NavGeometry& geo,
                      RecastScratch& r) {
    if (!rcCreateHeightfield(&ctx, *r.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                             cfg.ch))
        return "heightfield";
    const auto& verts = geo.vertices();
    const auto& tris = geo.triangles();
    const auto& kinds = geo.kinds();
    int nt = geo.triangleCount(), nv = int(verts.size() / 3);
    std::vector<unsigned char> areas(size_t(nt), RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nv, tris.data(), nt,
                            areas.data());
    for (int t = 0; t < nt; ++t)
        if (kinds[size_t(t)] != NavGeometry::Ground) areas[size_t(t)] = RC_NULL_AREA;
    if (!rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *r.solid,
                              cfg.walkableClimb))
        return "rasterise";
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *r.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *r.solid);
    return nullptr;
}

// Heightfield to regions, contours and the flagged polygon and detail meshes. Null on
// success, else the step that failed.
const char* buildPolygons(rcContext& ctx, const rcConfig& cfg, RecastScratch& r) {
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *r.solid,
                                   *r.compact))
        return "compact heightfield";
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *r.compact)) return "erode";
    if (!rcBuildDistanceField(&ctx, *r.compact)) return "distance field";
    if (!rcBuildRegions(&ctx, *r.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return "regions";
    if (!rcBuildContours(&ctx, *r.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *r.contours))
        return "contours";
    if (!rcBuildPolyMesh(&ctx, *r.contours, cfg.maxVertsPerPoly, *r.polys)) return "polygons";
    if (r.polys->npolys == 0) return "no walkable area left";
    if (!rcBuildPolyMeshDetail(&ctx, *r.polys, *r.compact, cfg.detailSampleDist,
                               cfg.detailSampleMaxError, *r.detail))
        return "detail mesh";
    for (int i = 0; i < r.polys->npolys; ++i) {
        r.polys->flags[i] = r.polys->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
        if (r.polys->areas[i] == RC_WALKABLE_AREA) r.polys->areas[i] = 0;
    }
    return nullptr;
}

// Detour's tile data for the built polygons; the caller owns `data` when this succeeds.
bool detourTileData(const rcConfig& cfg, const NavBuildSettings& s, const RecastScratch& r,
                    unsigned char** data, int* size) {
    dtNavMeshCreateParams p{};
    p.verts = r.polys->verts;
    p.vertCount = r.polys->nverts;
    p.polys = r.polys->polys;
    p.polyAreas = r.polys->areas;
    p.polyFlags = r.polys->flags;
    p.polyCount = r.polys->npolys;
    p.nvp = r.polys->nvp;
    p.detailMeshes = r.detail->meshes;
    p.detailVerts = r.detail->verts;
    p.detailVertsCount = r.detail->nverts;
    p.detailTris = r.detail->tris;
    p.detailTriCount = r.detail->ntris;
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    rcVcopy(p.bmin, r.polys->bmin);
    rcVcopy(p.bmax, r.polys->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    return dtCreateNavMeshData(&p, data, size);
}
// Detour's tile data of the last few builds, with what each was built from. A level opened
// again (a retry) gives the same geometry, for which Recast gives the same mesh: the tile data
// is copied instead of built again.
struct BuiltTile {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<uint8_t> kinds;
    Vec3 min, max;
    NavBuildSettings settings;
    std::vector<unsigned char> data;
    int polygons = 0;

    bool builtFrom(const NavGeometry& g, const NavBuildSettings& s) const {
        const Vec3 lo = g.boundsMin(), hi = g.boundsMax();
        return std::memcmp(&settings, &s, sizeof s) == 0 &&
               std::memcmp(&min, &lo, sizeof lo) == 0 && std::memcmp(&max, &hi, sizeof hi) == 0 &&
               g.vertices() == verts && g.triangles() == tris && g.kinds() == kinds;
    }
};
static_assert(sizeof(NavBuildSettings) == 6 * sizeof(float), "compared byte by byte");
constexpr size_t kKeptTiles = 4;  // a level's two surfaces, and the level before's
std::mutex keptMutex;
std::deque<BuiltTile> keptTiles;
size_t tilesReused = 0;

}  // namespace

size_t NavMeshData::reusedBuilds() {
    std::lock_guard<std::mutex> lock(keptMutex);
    return tilesReused;
}

bool NavMeshData::build(const NavGeometry& geo, const NavBuildSettings& s, std::string* error) {
    mesh.reset();
    query.reset();
    crowd.reset();
    crowdCapacity = polygons = 0;
    if (!geo.hasGround()) return fail(error, "no walkable geometry");
    if (!(s.cellSize > 0.01f) || !(s.cellHeight > 0.01f)) return fail(error, "cell size too small");

    {
        std::lock_guard<std::mutex> lock(keptMutex);
        for (const BuiltTile& kept : keptTiles) {
            if (!kept.builtFrom(geo, s)) continue;
            auto* data = static_cast<unsigned char*>(dtAlloc(int(kept.data.size()), DT_ALLOC_PERM));
            if (!data) break;
            std::memcpy(data, kept.data.data(), kept.data.size());
            if (!initMeshAndQuery(data, int(kept.data.size()), error)) return false;
            polygons = kept.polygons;
            maxAgentRadius = std::max(1.f, 2 * s.agentRadius);
            ++tilesReused;
            return true;
        }
    }

    rcConfig cfg;
    if (!configure(geo, s, cfg)) return fail(error, "area too large");
    rcContext ctx(false);
    RecastScratch r;
    if (const char* failed = rasterise(ctx, cfg, geo, r)) return fail(error, failed);
    if (const char* failed = buildPolygons(ctx, cfg, r)) return fail(error, failed);
    unsigned char* data = nullptr;
    int size = 0;
    if (!detourTileData(cfg, s, r, &data, &size)) return fail(error, "too many polygons");
    // Kept before the mesh takes the data (and Detour's init writes into it).
    BuiltTile built{geo.vertices(),
                    geo.triangles(),
                    geo.kinds(),
                    geo.boundsMin(),
                    geo.boundsMax(),
                    s,
                    std::vector<unsigned char>(data, data + size),
                    r.polys->npolys};
    if (!initMeshAndQuery(data, size, error)) return false;
    polygons = r.polys->npolys;
    maxAgentRadius = std::max(1.f, 2 * s.agentRadius);
    std::lock_guard<std::mutex> lock(keptMutex);
    keptTiles.push_front(std::move(built));
    if (keptTiles.size() > kKeptTiles) keptTiles.pop_back();
    return true;
}

bool NavMeshData::initMeshAndQuery(unsigned char* data, int size, std::string* error) {
    mesh.reset(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        if (!mesh) dtFree(data);
        mesh.reset();
        return fail(error, "mesh init");
    }
    query.reset(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kQueryNodes))) {
        mesh.reset();
        query.reset();
        return fail(error, "query init");
    }
    filter.setIncludeFlags(kWalkFlag);
    filter.setExcludeFlags(0);
    return true;
}

bool NavMeshData::makeCrowd(int capacity) {
    crowd.reset();
    crowdCapacity = 0;
    if (!mesh) return false;
    crowd.reset(dtAllocCrowd());
    if (!crowd || !crowd->init(capacity, maxAgentRadius, mesh.get())) {
        crowd.reset();
        return false;
    }
    // Medium-quality adaptive sampling for the local avoidance.
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    *crowd->getEditableFilter(0) = filter;
    crowdCapacity = capacity;
    return true;
}

dtPolyRef NavMeshData::nearest(Vec3 p, Vec3 halfExtents, Vec3* onMesh) const {
    if (!query) return 0;
    const float pos[3] = {p.x, p.y, p.z}, ext[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    float out[3];
    dtPolyRef ref = 0;
    if (dtStatusFailed(query->findNearestPoly(pos, ext, &filter, &ref, out)) || !ref) return 0;
    if (onMesh) *onMesh = toVec(out);
    return ref;
}

const dtCrowdAgent* crowdAgent(const NavMeshData* d, int index) {
    if (!d || !d->crowd || index < 0) return nullptr;
    const dtCrowdAgent* ag = d->crowd->getAgent(index);
    return ag && ag->active ? ag : nullptr;
}

float pathLeft(const dtCrowdAgent& ag, Vec3 destination, bool* complete) {
    Vec3 pos = toVec(ag.npos);
    *complete = false;
    if (ag.targetState != DT_CROWDAGENT_TARGET_VALID || ag.ncorners == 0)
        return distance(pos, destination);
    float d = 0;
    for (int i = 0; i < ag.ncorners; ++i) {
        Vec3 c = toVec(&ag.cornerVerts[i * 3]);
        d += distance(pos, c);
        pos = c;
    }
    if (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)
        *complete = true;
    else
        d += distance(pos, toVec(ag.targetPos));
    return d;
}

}  // namespace kr
