#pragma once
// Collider components: a box, sphere or capsule in the object's frame, scaled by the object's
// lossy scale. A collider on an object with a Rigidbody (or under one) moves with that body;
// otherwise it is static and follows its object when code moves it.
#include <cstdint>

#include "core/math.h"
#include "engine/scene/component.h"

namespace kr {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderRec;
}

// An axis-aligned box in world space.
struct Bounds {
    Vec3 min, max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    bool contains(Vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
               p.z <= max.z;
    }
};

enum class ColliderShape { Box, Sphere, Capsule };

// The shape fields of a collider in its object's frame, before scaling.
struct ShapeDesc {
    ColliderShape shape = ColliderShape::Box;
    Vec3 center;
    Vec3 size{1, 1, 1};   // box
    float radius = 0.5f;  // sphere, capsule
    float height = 2.f;   // capsule, caps included
    int direction = 1;    // capsule axis
    bool operator==(const ShapeDesc&) const = default;
};

class Collider : public Component {
  public:
    using Shape = ColliderShape;

    Collider();
    ~Collider() override;

    /// A trigger reports overlaps (onTrigger*) and pushes nothing.
    bool isTrigger = false;
    /// Centre of the shape in the object's frame (scaled with the object).
    Vec3 center;

    void setTrigger(bool on);
    /// The body this collider moves with: the nearest live Rigidbody on its object or above.
    Rigidbody* attachedRigidbody() const;
    /// True while the collider takes part in physics (enabled on an active object).
    bool registered() const { return rec_ != nullptr; }

    virtual Shape shape() const = 0;
    /// The shape fields as they are now.
    virtual ShapeDesc describe() const = 0;
    /// World placement of the shape's centre (rotation of the object, centre offset scaled).
    Vec3 worldCenter() const;
    Quat worldRotation() const;
    /// World axis-aligned bounds of the scaled shape.
    virtual Bounds bounds() const = 0;
    /// Whether a world point lies inside the scaled shape (surface included).
    virtual bool containsPoint(Vec3 worldPoint) const = 0;

    /// Stable number of this collider for pair bookkeeping (never reused).
    uint64_t serial() const { return serial_; }

    void onActivate() override;
    void onDeactivate() override;
    void onDestroy() override;

  protected:
    // Re-creates the Bullet shape after a shape field changed at run time.
    void shapeChanged();

  private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    physics_detail::ColliderRec* rec_ = nullptr;
    uint64_t serial_;
};

class BoxCollider : public Collider {
  public:
    /// Edge lengths in the object's frame.
    Vec3 size{1, 1, 1};
    void setSize(Vec3 s);
    /// Edge lengths after the object's lossy scale.
    Vec3 scaledSize() const;
    /// The eight world corners of the box.
    void worldCorners(Vec3 out[8]) const;

    Shape shape() const override { return Shape::Box; }
    ShapeDesc describe() const override { return {Shape::Box, center, size, 0.5f, 2.f, 1}; }
    Bounds bounds() const override;
    bool containsPoint(Vec3 worldPoint) const override;
};

class SphereCollider : public Collider {
  public:
    float radius = 0.5f;
    /// Radius after the largest axis of the object's lossy scale.
    float scaledRadius() const;

    Shape shape() const override { return Shape::Sphere; }
    ShapeDesc describe() const override {
        return {Shape::Sphere, center, {1, 1, 1}, radius, 2.f, 1};
    }
    Bounds bounds() const override;
    bool containsPoint(Vec3 worldPoint) const override;
};

class CapsuleCollider : public Collider {
  public:
    float radius = 0.5f;
    /// Full length along the axis, caps included.
    float height = 2.f;
    /// Axis in the object's frame: 0 x, 1 y, 2 z.
    int direction = 1;
    /// Radius and full height after the object's lossy scale.
    float scaledRadius() const;
    float scaledHeight() const;
    /// World end points of the inner segment (the centres of the two caps).
    void worldSegment(Vec3& a, Vec3& b) const;

    Shape shape() const override { return Shape::Capsule; }
    ShapeDesc describe() const override {
        return {Shape::Capsule, center, {1, 1, 1}, radius, height, direction};
    }
    Bounds bounds() const override;
    bool containsPoint(Vec3 worldPoint) const override;
};

}  // namespace kr
