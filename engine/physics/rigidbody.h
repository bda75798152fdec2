#pragma once
// A rigid body: makes the colliders on its object (and below it) move by dynamics. A kinematic
// or fully frozen body follows its object's placement instead (code or a navigation agent moves
// it) and still produces contacts with static colliders and triggers.
#include <cstdint>

#include "core/math.h"
#include "engine/scene/component.h"

namespace kr {

class PhysicsWorld;
namespace physics_detail {
struct BodyRec;
}

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

namespace constraints {
constexpr uint32_t kFreezePositionX = 2;
constexpr uint32_t kFreezePositionY = 4;
constexpr uint32_t kFreezePositionZ = 8;
constexpr uint32_t kFreezeRotationX = 16;
constexpr uint32_t kFreezeRotationY = 32;
constexpr uint32_t kFreezeRotationZ = 64;
constexpr uint32_t kFreezePosition = 14;
constexpr uint32_t kFreezeRotation = 112;
constexpr uint32_t kFreezeAll = 126;
}  // namespace constraints

class Rigidbody : public Component {
  public:
    ~Rigidbody() override;

    float mass = 1;
    bool useGravity = true;
    bool isKinematic = false;
    /// Bits of kr::constraints, in world axes.
    uint32_t constraints = 0;
    /// Linear and angular damping per second.
    float drag = 0;
    float angularDrag = 0.05f;

    void setKinematic(bool on);
    void setConstraints(uint32_t c);

    /// Kinematic or fully frozen: the object's placement drives the body.
    bool followsPlacement() const;

    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    void setAngularVelocity(Vec3 w);
    /// Applied at the centre of mass, which is the object's origin. Force and Acceleration act
    /// over the next physics step, so call them from onPhysicsStep; Impulse and VelocityChange
    /// act at once.
    void addForce(Vec3 f, ForceMode mode = ForceMode::Force);
    /// A push away from `centre`, falling off linearly to nothing at `radius` (no fall-off for a
    /// radius of 0); the direction is taken from a centre lowered by `upwardsModifier`, which
    /// lifts what it pushes.
    void addExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);
    bool isSleeping() const;

    void onActivate() override;
    void onDeactivate() override;
    void onDestroy() override;

  private:
    friend class PhysicsWorld;
    void changed();
    PhysicsWorld* world_ = nullptr;
    physics_detail::BodyRec* rec_ = nullptr;
    // Kept while the body is not in a world, applied when it joins.
    Vec3 pendingVelocity_, pendingAngular_;
};

}  // namespace kr
