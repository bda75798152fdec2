#pragma once
// Bullet-side records of colliders and bodies; only engine/physics sees this.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/scene/object.h"
#include "engine/scene/ref.h"

namespace kr::physics_detail {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) {
    return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}

struct BodyRec;

// Bullet objects point back through their user pointer to one of these.
enum class RecKind : uint8_t { Collider, Body };
struct RecBase {
    explicit RecBase(RecKind k) : kind(k) {}
    RecKind kind;
    // What the narrowphase saw of its Bullet object at step `seenStep` (see keepSettledPairs):
    // the placement's bits, the shape and its revision, and whether all three were the same
    // as one step before.
    uint32_t seenStep = 0;
    bool still = false;
    int seenRevision = 0;
    const void* seenShape = nullptr;
    float seenPlace[12] = {};
};

struct ColliderRec : RecBase {
    ColliderRec() : RecBase(RecKind::Collider) {}
    Collider* collider = nullptr;
    Ref<Collider> ref;
    SceneObject* object = nullptr;
    PhysicsWorld::Impl* world = nullptr;
    BodyRec* body = nullptr;  // the body it moves with, if any
    std::unique_ptr<btCollisionShape> shape;
    // Its own Bullet object: static colliders and triggers. Solid colliders of a body are
    // children of the body's compound instead.
    std::unique_ptr<btCollisionObject> own;
    ShapeDesc desc;
    Vec3 scale;
    int layer = 0;
    bool trigger = false;
    bool enabledFlag = true;
    size_t listIndex = 0;   // its place in the world's collider list
    uint64_t queuedAt = 0;  // the sync that last took it from the watched moves
};

struct BodyRec : RecBase {
    BodyRec() : RecBase(RecKind::Body) {}
    Rigidbody* rb = nullptr;
    SceneObject* object = nullptr;
    PhysicsWorld::Impl* world = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // shape of a body without solid colliders
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRec*> solids;
    std::vector<ColliderRec*> triggers;
    bool kinematic = false;
    int depth = 0;
    // The fields the Bullet body was built from, to see direct writes.
    float mass = 0, drag = 0, angularDrag = 0;
    bool useGravity = true, isKinematic = false;
    uint32_t constraints = 0;
};

inline RecBase* recOf(const btCollisionObject* o) {
    return o ? static_cast<RecBase*>(o->getUserPointer()) : nullptr;
}

// Calls f(ColliderRec&, world transform) for the colliders a broadphase proxy stands for: its
// own collider, or every solid collider of a body.
template <class F>
void forEachCollider(const btBroadphaseProxy* proxy, F&& f) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    RecBase* base = recOf(o);
    if (!base) return;
    const btTransform& t = o->getWorldTransform();
    if (base->kind == RecKind::Collider) {
        f(*static_cast<ColliderRec*>(base), t);
    } else {
        auto* b = static_cast<BodyRec*>(base);
        for (int i = 0; i < int(b->solids.size()); ++i)
            f(*b->solids[size_t(i)], t * b->compound->getChildTransform(i));
    }
}

// What the exact ray test needs of a collider's shape, read from Bullet's shape once.
struct RayShape {
    explicit RayShape(const ColliderRec& r);
    ColliderShape kind;
    btVector3 half{0, 0, 0};  // box: half extents, margin included
    btScalar radius = 0;      // sphere, capsule
    btScalar halfHeight = 0;  // capsule: half the length of its axis between the caps
    int up = 1;               // capsule: its axis
};

// The exact test of one ray against candidate colliders, shared by single rays and fans so both
// give the same hit: the closest accepted shape, colliders containing the origin skipped.
struct RayTester {
    RayTester(const btVector3& from_, const btVector3& dir_, btScalar length, uint32_t mask_,
              bool triggers_)
        : from(from_), dir(dir_), best(length), mask(mask_), triggers(triggers_) {}
    btVector3 from, dir;
    btScalar best;
    uint32_t mask;
    bool triggers;
    ColliderRec* hit = nullptr;
    btVector3 normal{0, 0, 0};
    bool wantNormal = true;  // false: the closest hit's normal is never worked out

    bool accepts(const ColliderRec& r) const {
        // The object's layer as it is now: code may have changed it since the last step.
        return (layerBit(r.object->layer) & mask) && (triggers || !r.trigger);
    }
    void test(ColliderRec& r, const btTransform& world);
    // The same with the ray already in the collider's frame: `o` = world.invXform(from), `d` =
    // the world basis transposed times dir, `basis` the world basis.
    void testLocal(ColliderRec& r, const btMatrix3x3& basis, const RayShape& shape,
                   const btVector3& o, const btVector3& d);
    // Fills `out` (if given) from the closest hit, its normal only when asked (it is left
    // zero otherwise); false when nothing was hit.
    bool report(Vec3 origin, Vec3 dir, RaycastHit* out, bool withNormal = true) const;
};

// Closest hit of a ray (unit `dir`) among the broadphase's objects; colliders that contain the
// origin are skipped.
bool castRay(btBroadphaseInterface& broadphase, Vec3 origin, Vec3 dir, float length, uint32_t mask,
             bool triggers, RaycastHit* hit);

// The world's broadphase, for queries of its own (the ray fan's box query).
btBroadphaseInterface& broadphaseOf(PhysicsWorld& world);

struct PairKey {
    uint64_t a = 0, b = 0;  // collider serials, a < b
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const {
        return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b);
    }
};
inline PairKey makeKey(const Collider& x, const Collider& y) {
    uint64_t a = x.serial(), b = y.serial();
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

}  // namespace kr::physics_detail
