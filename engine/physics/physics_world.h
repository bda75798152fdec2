#pragma once
// The scene's physics world on Bullet: colliders and bodies register with it, it runs one Bullet
// step per engine physics step, writes dynamic bodies back to their objects and reports contacts.
#include <cstdint>
#include <functional>
#include <memory>

#include "core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/system.h"

namespace kr {

struct RaycastHit {
    Vec3 point, normal;
    float distance = 0;
    Collider* collider = nullptr;
};

class PhysicsWorld : public SceneSystem {
  public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    Vec3 gravity{0, -9.81f, 0};

    /// Closest hit along a ray; colliders that contain the origin are never reported.
    bool raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit* hit,
                 uint32_t layerMask = kAllLayers, bool includeTriggers = false);
    /// Closest hit on the segment from `from` to `to`.
    bool linecast(Vec3 from, Vec3 to, RaycastHit* hit, uint32_t layerMask = kAllLayers);
    /// While ignored, the two colliders neither push each other nor report contacts.
    void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool isIgnoringCollision(const Collider& a, const Collider& b) const;

    /// One Bullet step of exactly `seconds`, then write-back and contact calls.
    void physicsStep(float seconds) override;
    /// Moves Bullet objects whose scene objects were placed by code since the last look.
    void syncPlacements();

    /// Pairs of unmoving static and kinematic colliders keep their contacts from the last step
    /// instead of running the narrowphase again (on unless turned off, to compare).
    void setKeepSettledPairs(bool keep);
    /// Narrowphase runs skipped so since the world was made.
    uint64_t keptPairCount() const;

    /// Calls `beforeChange` before a collider on `layerMask` comes into the world or leaves it,
    /// or changes its shape or body, while the world still answers as it did: work put off
    /// that must see the world as it stood (a fan built when first read) is done then. The id
    /// returned ends the calls.
    int watchLayers(uint32_t layerMask, std::function<void()> beforeChange);
    void unwatchLayers(int id);

    size_t colliderCount() const;
    size_t bodyCount() const;
    /// Contact pairs (solid and trigger) reported as touching after the last step.
    size_t contactPairCount() const;

    // Engine side: called by the components.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void bodyChanged(Rigidbody& b);
    void forgetCollider(Collider& c);
    Rigidbody* bodyOf(const Collider& c) const;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kr
