/*
 * Works out the world-space size, bounds and containment of box, sphere and capsule shapes afresh
 * on each call from the object's transform, so no cached geometry has to follow a moving object.
 * Activation, deactivation and setter calls are passed on to the physics world. The link to that
 * world is the pair `world_` and `rec_`: onActivate stores the world, and the world itself fills
 * and clears `rec_`, so changes are reported only while the collider is registered.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace kr {
namespace {

uint64_t nextSerial() {
    static uint64_t counter = 0;
    return ++counter;
}

Vec3 absScale(const SceneObject& o) {
    Vec3 s = o.lossyScale();
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

float axisOf(Vec3 v, int axis) { return axis == 0 ? v.x : (axis == 2 ? v.z : v.y); }

Vec3 unitAxis(int axis) {
    return axis == 0 ? Vec3{1, 0, 0} : (axis == 2 ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
}

Bounds pointBounds(Vec3 c, float r) { return {c - Vec3{r, r, r}, c + Vec3{r, r, r}}; }

float segmentDistance(Vec3 p, Vec3 a, Vec3 b) {
    Vec3 ab = b - a;
    float len2 = lengthSquared(ab);
    // A capsule no longer than its diameter has a == b; t = 0 then measures the distance to a
    // instead of dividing by zero.
    float t = len2 > 1e-12f ? clamp01(dot(p - a, ab) / len2) : 0.f;
    return distance(p, a + ab * t);
}

}  // namespace

Collider::Collider() : serial_(nextSerial()) {}

Collider::~Collider() {
    if (world_ && rec_) world_->removeCollider(*this);
}

void Collider::setTrigger(bool on) {
    if (isTrigger == on) return;
    isTrigger = on;
    shapeChanged();
}

void Collider::shapeChanged() {
    if (world_ && rec_) world_->colliderChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // A registered collider answers from the world's record; the walk up the parents serves
    // colliders that are not registered.
    if (world_ && rec_) return world_->bodyOf(*this);
    for (const SceneObject* o = &object(); o; o = o->parent())
        for (auto* rb : o->getComponents<Rigidbody>())
            if (rb->live()) return rb;
    return nullptr;
}

Vec3 Collider::worldCenter() const { return object().localToWorld(center); }

Quat Collider::worldRotation() const { return object().rotation(); }

void Collider::onActivate() {
    world_ = &scene().system<PhysicsWorld>();
    world_->addCollider(*this);
}

void Collider::onDeactivate() {
    if (world_ && rec_) world_->removeCollider(*this);
}

void Collider::onDestroy() {
    if (world_ && rec_) world_->removeCollider(*this);
    // Ignored pairs survive deactivation, since they are kept by serial and not in the record;
    // destroying the collider drops them.
    if (auto* w = scene().findSystem<PhysicsWorld>()) w->forgetCollider(*this);
}

// Box.

void BoxCollider::setSize(Vec3 s) {
    size = s;
    shapeChanged();
}

Vec3 BoxCollider::scaledSize() const {
    Vec3 s = scale(absScale(object()), size);
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

void BoxCollider::worldCorners(Vec3 out[8]) const {
    Vec3 c = worldCenter();
    Quat q = worldRotation();
    Vec3 h = scaledSize() * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // The low three bits of i pick the signs: i = 5 (binary 101) gives +x, -y, +z.
        Vec3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        out[i] = c + q * local;
    }
}

Bounds BoxCollider::bounds() const {
    Vec3 corners[8];
    worldCorners(corners);
    Bounds b{corners[0], corners[0]};
    for (auto& p : corners) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

bool BoxCollider::containsPoint(Vec3 p) const {
    // Brings the point into the box's unrotated frame. The scale is not undone here because h
    // already holds scaled lengths.
    Vec3 local = inverse(worldRotation()) * (p - worldCenter());
    Vec3 h = scaledSize() * 0.5f;
    return std::fabs(local.x) <= h.x && std::fabs(local.y) <= h.y && std::fabs(local.z) <= h.z;
}

// Sphere.

float SphereCollider::scaledRadius() const {
    Vec3 s = absScale(object());
    return std::fabs(radius) * std::max({s.x, s.y, s.z});
}

Bounds SphereCollider::bounds() const { return pointBounds(worldCenter(), scaledRadius()); }

bool SphereCollider::containsPoint(Vec3 p) const {
    return distance(p, worldCenter()) <= scaledRadius();
}

// Capsule.

float CapsuleCollider::scaledRadius() const {
    Vec3 s = absScale(object());
    int d = std::clamp(direction, 0, 2);
    // The two axes across the capsule: direction 1 (y) gives 2 and 0, so z and x. A scale of (2,
    // 1, 3) turns radius 0.5 into 1.5.
    float a = axisOf(s, (d + 1) % 3), b = axisOf(s, (d + 2) % 3);
    return std::fabs(radius) * std::max(a, b);
}

float CapsuleCollider::scaledHeight() const {
    float h = std::fabs(height) * axisOf(absScale(object()), std::clamp(direction, 0, 2));
    // At least as long as the two caps together, which keeps `half` in worldSegment from going
    // negative. Height 1 with a scaled radius of 1 becomes 2, so the segment shrinks to a point
    // and the capsule is a sphere.
    return std::max(h, 2 * scaledRadius());
}

void CapsuleCollider::worldSegment(Vec3& a, Vec3& b) const {
    Vec3 c = worldCenter();
    Vec3 axis = worldRotation() * unitAxis(std::clamp(direction, 0, 2));
    float half = scaledHeight() * 0.5f - scaledRadius();
    a = c - axis * half;
    b = c + axis * half;
}

Bounds CapsuleCollider::bounds() const {
    Vec3 a, b;
    worldSegment(a, b);
    float r = scaledRadius();
    Bounds ba = pointBounds(a, r), bb = pointBounds(b, r);
    return {
        {std::min(ba.min.x, bb.min.x), std::min(ba.min.y, bb.min.y), std::min(ba.min.z, bb.min.z)},
        {std::max(ba.max.x, bb.max.x), std::max(ba.max.y, bb.max.y), std::max(ba.max.z, bb.max.z)}};
}

bool CapsuleCollider::containsPoint(Vec3 p) const {
    Vec3 a, b;
    worldSegment(a, b);
    return segmentDistance(p, a, b) <= scaledRadius();
}

}  // namespace kr
