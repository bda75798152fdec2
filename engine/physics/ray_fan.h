#pragma once
// Many rays through one small box (a view cone's fan): the colliders that can be hit are
// gathered once by one broadphase box query, and every ray is then tested against only them.
// Each ray gives exactly the hit PhysicsWorld::raycast gives for it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/physics_world.h"

namespace kr {

class RayFan {
  public:
    RayFan();
    ~RayFan();
    RayFan(const RayFan&) = delete;
    RayFan& operator=(const RayFan&) = delete;

    // Gathers the solid colliders on `layerMask` whose bounds meet the box lo..hi.
    void gather(PhysicsWorld& world, Vec3 lo, Vec3 hi, uint32_t layerMask);
    // The same for the rays of a cone: the square of half side `reach` around `hub`, between
    // the heights yLo and yHi. Rays that start straight above or below the hub are then tested
    // only against the candidates that lie in their direction. With a turn of yaws (degrees,
    // direction (sin, 0, cos)) smaller than a full one, only the bounds of that slice of the
    // square's circle are gathered.
    void gatherAround(PhysicsWorld& world, Vec3 hub, float reach, float yLo, float yHi,
                      uint32_t layerMask, float yawFrom = 0, float yawTo = 360);
    // Closest solid hit on `layerMask`, as PhysicsWorld::raycast. A ray that leaves the box, a
    // mask outside the gathered one, or a scene moved since the gathering goes to the world.
    // Without `withNormal` the hit's normal is left zero: callers after the point alone skip
    // its cost.
    bool raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit* hit, uint32_t layerMask,
                 bool withNormal = true);
    // Forgets the candidates (they point into the world's records).
    void clear();
    size_t candidateCount() const;
    // Appends everything the answers from the candidates depend on (the box, and each
    // candidate's collider, layer, shape and placement): two gatherings that describe the same
    // answer every ray the same.
    void describe(std::vector<unsigned char>& out) const;
    // Rays since the gathering that went to the world instead.
    size_t worldRays() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kr
