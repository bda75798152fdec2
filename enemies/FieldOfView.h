#pragma once
// An enemy's sight: cone tests against the hero and the "View Mesh" fan drawn every frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace kr {

class EnemyManager;
class MeshRenderer;
class RayFan;
struct RaycastHit;
struct Mesh;

// One ray of the cone.
struct ViewCastInfo {
    bool hit = false;
    Vec3 point;
    float dst = 0;
    float angle = 0;
    ViewCastInfo() = default;
    ViewCastInfo(bool hit_, Vec3 point_, float dst_, float angle_)
        : hit(hit_), point(point_), dst(dst_), angle(angle_) {}
};

// An obstacle edge found by bisection.
struct EdgeInfo {
    Vec3 pointA;
    Vec3 pointB;
    EdgeInfo() = default;
    EdgeInfo(Vec3 a, Vec3 b) : pointA(a), pointB(b) {}
};

class FieldOfView : public Component {
  public:
    FieldOfView();
    ~FieldOfView() override;

    // Layers 4, 8 and 13: barriers, parkour pieces and trees block the drawn cone.
    static constexpr uint32_t kConeObstacleMask = 8464;
    // Heights above the roots at which sight runs: low pieces and barriers meet the low ray,
    // raised bars the high one; either blocks the cone and the sight test (see clearSight).
    static constexpr float kSightLow = 0.3f;
    static constexpr float kSightHigh = 1.15f;

    float viewRadius = 0;
    float viewAngle = 0;
    ObjectRef playerTrans;
    uint32_t playerMask = 0;
    bool canIndicateRangeEnemy = false;
    float meshResolution = 0;
    int edgeResolveIterations = 0;
    float edgeDstThreshold = 0;
    MeshRenderer* viewMeshFilter = nullptr;
    std::shared_ptr<Mesh> viewMesh;

    // Off: the fan is rebuilt in every frame's hook as it used to be, to compare. On, the hook
    // only marks it and it is built when first read (refreshViewMesh), from the same world.
    bool buildWhenRead = true;

    // The fan as the frame left it: built now if the frame marked it and nobody read it since.
    void refreshViewMesh();
    // Whether that fan has triangles, without building it.
    bool fanHasTriangles() const;

    Routine FindTargetWithDelay(float delay);
    void FindVisibleTargets();
    void DrawFieldOfView();
    ViewCastInfo ViewCast(float globalAngle);
    EdgeInfo FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast);
    Vec3 DirFromAngle(float angleInDegree, bool angleIsGlobal) const;

    void onActivate() override;
    void onFirstFrame() override;
    void onPhysicsStep() override;
    void afterFrame() override;

  private:
    EnemyManager* enemy() const;
    // The sight ray of both tests: true when nothing outside the hero's layers is in between.
    bool clearSight(Vec3 from, Vec3 dir, float dist);

    // One ray of the cone at a world yaw: low against the cone's layers, and high against the
    // parkour layer where a raised piece lies in that direction.
    bool coneRay(Vec3 foot, float yaw, Vec3 dir, RaycastHit* hit);
    // A ray of the cone mesh: from the rebuild's gathered candidates while a rebuild runs.
    bool castConeRay(Vec3 origin, Vec3 dir, float length, RaycastHit* hit, uint32_t mask);
    // The yaw sectors (centre, half width) of the solid parkour pieces within reach that the
    // low ray passes under; only there the high ray is cast.
    void findRaisedSectors(Vec3 foot);

    mutable CachedComponent<EnemyManager> enemy_;  // asked every physics step
    bool stale_ = false;                           // marked by a frame since the last build
    uint64_t listedIn_ = 0;  // the frame of the scene's stale list it is on (see afterFrame)
    Vec3 drawOrigin_;
    bool drawing_ = false;
    std::unique_ptr<RayFan> fan_;
    struct RaisedSector {
        float yaw, halfWidth;   // degrees
        float nearDst, farDst;  // the stretch of the ray the piece can lie on
        const void* piece;      // the piece's cached shape (see FieldOfView.cpp)
        Vec3 topInBox;          // a box piece: the high ray's origin in the box's frame
    };
    std::vector<RaisedSector> raisedSectors_;
    std::vector<RaisedSector> facingSectors_;  // those the rays of a rebuild may meet
    std::vector<Vec3> points_;                 // reused by every rebuild
    // Everything the last rebuilt mesh came from (see DrawFieldOfView): while it stays the
    // same, so would the mesh.
    void describeInputs(std::vector<unsigned char>& out) const;
    std::vector<unsigned char> builtFrom_, inputs_;
    bool builtFromFan_ = false;  // every ray of the last rebuild was answered by the fan
};

}  // namespace kr
