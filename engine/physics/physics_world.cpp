/*
 * Mirrors the scene's colliders and rigid bodies in a Bullet world, steps it, and turns Bullet's
 * contact points into begin, stay and end hooks. A step runs checkFields, sync, Bullet, writeBack,
 * gather and flush in that order: field writes and moved objects go in, poses come out, and hooks
 * run last, when Bullet is no longer iterating. Solid colliders of a body become children of its
 * compound shape, while static colliders and triggers get Bullet objects of their own. Contact
 * state is keyed by collider serials, so it outlives a rebuilt shape.
 */
#include "engine/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/physics/physics_internal.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace kr {

using namespace physics_detail;

namespace {

enum class EventType : uint8_t { Begin, Stay, End };

// Queued by gather or queueEnd and delivered by flush. The colliders are held as Refs because a
// hook of an earlier event may destroy them before this one's turn.
struct Event {
    PairKey key;
    EventType type = EventType::Begin;
    bool trigger = false;
    // An end that must be delivered although its pair has left the table.
    bool final = false;
    Ref<Collider> a, b;
    std::vector<ContactPoint> points;  // as seen from a
    Vec3 relativeVelocity;             // a's velocity minus b's
};

struct PairState {
    Ref<Collider> a, b;  // a has the lower serial
    bool trigger = false;
    bool announced = false;  // its begin has been delivered
    // Generation of the last gather that found the pair touching; an older number means it has
    // come apart.
    uint32_t seen = 0;
};

BodyRec* bodyOfRec(RecBase* r) {
    if (!r) return nullptr;
    return r->kind == RecKind::Body ? static_cast<BodyRec*>(r) : static_cast<ColliderRec*>(r)->body;
}

// The one collider of a Bullet object, or null for a body compound of several.
ColliderRec* singleCollider(RecBase* r) {
    if (!r) return nullptr;
    if (r->kind == RecKind::Collider) return static_cast<ColliderRec*>(r);
    auto* b = static_cast<BodyRec*>(r);
    return b->solids.size() == 1 ? b->solids[0] : nullptr;
}

btTransform makeTransform(Vec3 p, Quat q) { return btTransform(toBt(q), toBt(p)); }

// Declared ahead because Impl's constructor installs it, while its body needs the complete Impl.
bool childPairFilter(const btCollisionShape* s0, const btCollisionShape* s1);

}  // namespace

// Broadphase pair filter: decides which Bullet objects get a narrowphase at all.
struct PairFilter : btOverlapFilterCallback {
    PhysicsWorld::Impl* impl = nullptr;
    // Bullet asks this when it is about to store an overlapping pair, not again while the pair
    // lasts. A rule that changes later therefore needs the pair dropped and added again, as
    // refreshPair does.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& o) : owner(o), scene(o.scene()) {
        filter.impl = this;
        broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
        // Bullet then refreshes only the boxes of active objects in a step, so code that moves a
        // static or sleeping object has to call updateSingleAabb itself.
        world.setForceUpdateAllAabbs(false);
        world.setGravity(toBt(owner.gravity));
        appliedGravity = owner.gravity;
        // Child pairs inside body compounds pass through the same rules (layers, ignores).
        gCompoundChildShapePairCallback = childPairFilter;
        gCompoundCompoundChildShapePairCallback = childPairFilter;
        dispatcher.setNearCallback(nearCallback);
    }
    ~Impl();

    PhysicsWorld& owner;
    Scene& scene;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Built from the four members above, so they must stay declared before it: they are then
    // constructed earlier and destroyed later.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    // Owns the records. The lists and maps beside it, Bullet's user pointers and Collider::rec_
    // hold plain pointers to them, which stay valid when the map grows because each record has its
    // own allocation.
    std::unordered_map<const Collider*, std::unique_ptr<ColliderRec>> colliders;
    std::vector<ColliderRec*> colliderList;
    // The colliders on each object, to find those the scene's watched moves concern.
    std::unordered_map<const SceneObject*, std::vector<ColliderRec*>> byObject;
    std::vector<SceneObject*> moves;
    std::vector<ColliderRec*> moved;
    uint64_t syncSerial = 0;
    std::unordered_map<const Rigidbody*, std::unique_ptr<BodyRec>> bodies;
    std::vector<BodyRec*> bodyList;  // parents before children, for write-back
    // May name colliders that are not registered: an entry lasts until it is lifted or one of its
    // colliders is destroyed.
    std::unordered_set<PairKey, PairKeyHash> ignored;
    std::unordered_map<PairKey, PairState, PairKeyHash> pairs;
    std::vector<Event> queue;
    struct Watch {
        int id;
        uint32_t mask;
        std::function<void()> beforeChange;
    };
    std::vector<Watch> watches;
    int nextWatch = 0;
    // Tells the watchers of any of `layers` that colliders there are about to change.
    void beforeChange(uint32_t layers) {
        for (size_t i = 0; i < watches.size(); ++i)
            if (watches[i].mask & layers) watches[i].beforeChange();
    }
    static uint32_t layersOf(const std::vector<ColliderRec*>& recs) {
        uint32_t layers = 0;
        for (const ColliderRec* r : recs) layers |= layerBit(r->object->layer);
        return layers;
    }
    bool flushing = false;
    uint32_t generation = 0;
    // gather's place of each pair in its step's list, by the step's generation: entries stay
    // from step to step, so a pair that goes on touching costs no allocation.
    struct GatherSlot {
        uint32_t generation = 0;
        size_t at = 0;
    };
    std::unordered_map<PairKey, GatherSlot, PairKeyHash> gatherIndex;
    // Point lists given back by delivered events, taken again by the next gathers.
    std::vector<std::vector<ContactPoint>> spareLists;
    // gather's pairs of this step, the list kept between steps for its room.
    struct Accum {
        ColliderRec* a;
        ColliderRec* b;
        std::vector<ContactPoint> points;
    };
    std::vector<Accum> gatherFound;
    // The scene's placement counter at the last sync or writeBack. An object whose stamp is higher
    // has been moved since, by something other than writeBack.
    uint64_t seenCounter = 0;
    Vec3 appliedGravity;

    // Settled pairs. A pair of static and kinematic objects (the solver never touches its
    // points) whose narrowphase left its manifolds exactly as they were, neither object having
    // moved, would get the same manifolds from the same input again: while neither moves, its
    // narrowphase is skipped. Each pair holds the step it was last known settled in
    // m_internalTmpValue (zero on a new pair).
    bool keepSettled = true;
    // Raised before each Bullet step, so the first step is 1 and 0 stays free to mean "not
    // settled".
    uint32_t stepIndex = 0;
    uint64_t keptPairs = 0;
    std::vector<unsigned char> shotBefore, shotAfter;
    btManifoldArray shotManifolds;

    // True when the object's placement and shape are the bits they were one step ago. The
    // first pair that meets the object in a step records what it sees.
    bool stillSinceLastStep(RecBase& r, const btCollisionObject& o) const {
        // Several pairs can share an object. Without this return the second one would find
        // seenStep already at this step, fail the test below and take a resting object for a
        // moving one.
        if (r.seenStep == stepIndex) return r.still;
        float place[12];
        const btTransform& t = o.getWorldTransform();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) place[3 * i + j] = t.getBasis()[i][j];
            place[9 + i] = t.getOrigin()[i];
        }
        const btCollisionShape* shape = o.getCollisionShape();
        int revision = shape && shape->isCompound()
                           ? static_cast<const btCompoundShape*>(shape)->getUpdateRevision()
                           : 0;
        // The last look must be exactly one step old: for an object seen at step 5 and next at 7,
        // what happened at 6 is unknown. A new record passes that test in step 1, as its seenStep
        // is 0, but its null seenShape still makes it count as moved.
        r.still = r.seenStep + 1 == stepIndex && shape == r.seenShape &&
                  revision == r.seenRevision && std::memcmp(place, r.seenPlace, sizeof place) == 0;
        std::memcpy(r.seenPlace, place, sizeof place);
        r.seenShape = shape;
        r.seenRevision = revision;
        r.seenStep = stepIndex;
        return r.still;
    }

    // Everything of a pair's manifolds the narrowphase reads or writes, but the points' ages
    // (they only count steps) and the padding.
    void snapshot(btCollisionAlgorithm& algorithm, std::vector<unsigned char>& out) {
        out.clear();
        shotManifolds.resize(0);
        algorithm.getAllContactManifolds(shotManifolds);
        // Fields are copied one by one, since padding bytes inside a struct hold no defined value
        // and could make equal points look different.
        auto put = [&](const void* p, size_t n) {
            auto* b = static_cast<const unsigned char*>(p);
            out.insert(out.end(), b, b + n);
        };
        for (int i = 0; i < shotManifolds.size(); ++i) {
            const btPersistentManifold* m = shotManifolds[i];
            const int fields[4] = {m->getNumContacts(), m->m_index1a, m->m_companionIdA,
                                   m->m_companionIdB};
            const void* ids[3] = {m, m->getBody0(), m->getBody1()};
            put(ids, sizeof ids);
            put(fields, sizeof fields);
            for (int j = 0; j < m->getNumContacts(); ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                const btVector3* vs[7] = {&pt.m_localPointA,        &pt.m_localPointB,
                                          &pt.m_positionWorldOnB,   &pt.m_positionWorldOnA,
                                          &pt.m_normalWorldOnB,     &pt.m_lateralFrictionDir1,
                                          &pt.m_lateralFrictionDir2};
                for (const btVector3* v : vs) put(v->m_floats, sizeof v->m_floats);
                const btScalar fs[14] = {pt.m_distance1,
                                         pt.m_combinedFriction,
                                         pt.m_combinedRollingFriction,
                                         pt.m_combinedSpinningFriction,
                                         pt.m_combinedRestitution,
                                         pt.m_appliedImpulse,
                                         pt.m_prevRHS,
                                         pt.m_appliedImpulseLateral1,
                                         pt.m_appliedImpulseLateral2,
                                         pt.m_contactMotion1,
                                         pt.m_contactMotion2,
                                         pt.m_contactCFM,
                                         pt.m_contactERP,
                                         pt.m_frictionCFM};
                put(fs, sizeof fs);
                const int is[6] = {
                    pt.m_partId0, pt.m_partId1,           pt.m_index0,
                    pt.m_index1,  pt.m_contactPointFlags, pt.m_userPersistentData != nullptr};
                put(is, sizeof is);
            }
        }
    }

    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                             const btDispatcherInfo& info);

    // Rules.
    bool pairAllowed(const ColliderRec& x, const ColliderRec& y) const {
        // Colliders of one body do not meet, and neither do two without a body. A trigger that has
        // no body thus reports only colliders that belong to one.
        if (x.body && x.body == y.body) return false;
        if (!x.body && !y.body) return false;
        // `layer` is the copy taken in attach, so a changed object layer counts only after a
        // reattach, while a change to the layer table counts the next time a pair is judged.
        if (!layers::collides(x.layer, y.layer)) return false;
        return !ignored.count(makeKey(*x.collider, *y.collider));
    }
    bool mayCollide(const btCollisionObject* o0, const btCollisionObject* o1) const {
        RecBase* r0 = recOf(o0);
        RecBase* r1 = recOf(o1);
        if (!r0 || !r1) return false;
        BodyRec* b0 = bodyOfRec(r0);
        BodyRec* b1 = bodyOfRec(r1);
        if (!b0 && !b1) return false;
        if (b0 && b0 == b1) return false;
        // A body without solid colliders carries only a tiny placeholder sphere, which must touch
        // nothing.
        if (r0->kind == RecKind::Body && static_cast<BodyRec*>(r0)->solids.empty()) return false;
        if (r1->kind == RecKind::Body && static_cast<BodyRec*>(r1)->solids.empty()) return false;
        ColliderRec* c0 = singleCollider(r0);
        ColliderRec* c1 = singleCollider(r1);
        // With one collider on each side the full rules can be applied here, which spares a
        // forbidden pair its narrowphase.
        if (c0 && c1) return pairAllowed(*c0, *c1);
        return true;  // compounds: the child filter decides per collider pair
    }

    // Placement helpers.
    static btTransform objectTransform(const SceneObject& o) {
        return makeTransform(o.position(), o.rotation());
    }
    static btTransform colliderWorld(const ColliderRec& r) {
        return makeTransform(r.collider->worldCenter(), r.collider->worldRotation());
    }
    static btTransform childTransform(const ColliderRec& r, const BodyRec& b) {
        // The collider's pose as seen from the body's object: a body at (2, 0, 0) without rotation
        // and a collider centre at (2, 1, 0) give (0, 1, 0). No scale is divided out, because the
        // shape itself is already scaled and Bullet's transforms carry none.
        Quat inv = inverse(b.object->rotation());
        Vec3 rel = inv * (r.collider->worldCenter() - b.object->position());
        return makeTransform(rel, normalize(inv * r.collider->worldRotation()));
    }
    btCollisionObject* bulletObjectOf(const ColliderRec& r) const {
        if (r.own) return r.own.get();
        return r.body && r.body->body ? r.body->body.get() : nullptr;
    }

    std::unique_ptr<btCollisionShape> makeShape(ColliderRec& r) {
        r.desc = r.collider->describe();
        r.scale = r.object->lossyScale();
        // Keeps a flat or zero-scaled collider from giving Bullet a shape with no extent.
        constexpr float kMin = 1e-3f;
        std::unique_ptr<btCollisionShape> s;
        switch (r.desc.shape) {
            case ColliderShape::Box: {
                Vec3 h = static_cast<BoxCollider*>(r.collider)->scaledSize() * 0.5f;
                h = {std::max(h.x, kMin), std::max(h.y, kMin), std::max(h.z, kMin)};
                // A smallest half extent of 0.05 gives a margin of 0.01; one of 0.5 would give 0.1
                // and is held at 0.04.
                auto box = std::make_unique<btBoxShape>(toBt(h));
                // The margin sits inside the box; keep it small for thin boxes.
                box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
                s = std::move(box);
                break;
            }
            case ColliderShape::Sphere:
                s = std::make_unique<btSphereShape>(
                    std::max(static_cast<SphereCollider*>(r.collider)->scaledRadius(), kMin));
                break;
            case ColliderShape::Capsule: {
                auto* c = static_cast<CapsuleCollider*>(r.collider);
                float rad = std::max(c->scaledRadius(), kMin);
                // Bullet counts a capsule's height between the cap centres, ours includes the
                // caps: height 2 with radius 0.5 gives 1.
                float inner = std::max(c->scaledHeight() - 2 * rad, 0.f);
                int axis = std::clamp(c->direction, 0, 2);
                if (axis == 0)
                    s = std::make_unique<btCapsuleShapeX>(rad, inner);
                else if (axis == 2)
                    s = std::make_unique<btCapsuleShapeZ>(rad, inner);
                else
                    s = std::make_unique<btCapsuleShape>(rad, inner);
                break;
            }
        }
        s->setUserPointer(&r);
        return s;
    }

    // Nearest live body registered here on the collider's object or above it.
    BodyRec* findBodyFor(const Collider& c) const {
        // The walk starts at the collider's own object, so a body there wins over one on a parent.
        // A Rigidbody without a record in `bodies` is passed over and the search goes on upwards.
        for (const SceneObject* o = &c.object(); o; o = o->parent())
            for (auto& comp : o->components()) {
                auto* rb = dynamic_cast<Rigidbody*>(comp.get());
                if (!rb || rb->destroyed()) continue;
                auto it = bodies.find(rb);
                if (it != bodies.end()) return it->second.get();
            }
        return nullptr;
    }

    // Collider placement in Bullet: the single place that decides how a collider is held.
    void attach(ColliderRec& r) {
        r.layer = r.object->layer;
        r.trigger = r.collider->isTrigger;
        // The shape has to exist before the body is rebuilt below, because rebuildBody hangs it
        // into the compound.
        r.shape = makeShape(r);
        r.body = findBodyFor(*r.collider);
        if (r.body && !r.trigger) {
            r.body->solids.push_back(&r);
            rebuildBody(*r.body);
            return;
        }
        auto obj = std::make_unique<btCollisionObject>();
        obj->setCollisionShape(r.shape.get());
        obj->setWorldTransform(colliderWorld(r));
        obj->setInterpolationWorldTransform(obj->getWorldTransform());
        obj->setUserPointer(static_cast<RecBase*>(&r));
        // Without contact response Bullet still produces contact points, which gather needs, but
        // the solver does not push on them.
        int flags = r.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
        if (r.body) {
            // A trigger of a body follows that body; kinematic so it meets static colliders.
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            obj->setActivationState(DISABLE_DEACTIVATION);
            r.body->triggers.push_back(&r);
        } else {
            flags |= btCollisionObject::CF_STATIC_OBJECT;
            // Sleeping static objects skip pairs with sleeping bodies.
            obj->setActivationState(ISLAND_SLEEPING);
        }
        obj->setCollisionFlags(flags);
        // -1 sets every group and mask bit; which pairs form is left to PairFilter.
        world.addCollisionObject(obj.get(), -1, -1);
        r.own = std::move(obj);
    }

    void detach(ColliderRec& r) {
        if (r.own) {
            world.removeCollisionObject(r.own.get());
            r.own.reset();
        }
        if (BodyRec* b = r.body) {
            r.body = nullptr;
            auto drop = [&](std::vector<ColliderRec*>& v) {
                auto it = std::find(v.begin(), v.end(), &r);
                if (it == v.end()) return false;
                v.erase(it);
                return true;
            };
            drop(b->triggers);
            if (drop(b->solids)) rebuildBody(*b);
        }
        // Freed last: until here the collider's own object or the body's old compound pointed to
        // it. By now that object is gone, or rebuildBody has put a compound without this shape in
        // place.
        r.shape.reset();
    }

    // The single place that (re)builds a body's Bullet side from its component and colliders.
    void rebuildBody(BodyRec& b) {
        Rigidbody& rb = *b.rb;
        btVector3 linear(0, 0, 0), angular(0, 0, 0);
        bool keepVelocity = false;
        // Velocity survives the rebuild of a dynamic body. One that was kinematic starts from
        // rest, since its velocity only mirrored how it was moved, and a body built for the first
        // time takes the component's pending velocity.
        if (b.body) {
            if (!b.kinematic) {
                linear = b.body->getLinearVelocity();
                angular = b.body->getAngularVelocity();
                keepVelocity = true;
            }
            world.removeRigidBody(b.body.get());
            b.body.reset();
        } else {
            linear = toBt(rb.pendingVelocity_);
            angular = toBt(rb.pendingAngular_);
            keepVelocity = true;
        }
        // These copies are what checkFields compares with, so a field that should take effect when
        // written directly has to be copied here and compared there.
        b.mass = rb.mass;
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.useGravity = rb.useGravity;
        b.isKinematic = rb.isKinematic;
        b.constraints = rb.constraints;
        b.kinematic = rb.followsPlacement();

        // Child i of the compound is solids[i]; forEachCollider and sync rely on this order.
        b.compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
        for (ColliderRec* r : b.solids)
            b.compound->addChildShape(childTransform(*r, b), r->shape.get());
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.01f);
        btCollisionShape* shape = b.solids.empty()
                                      ? static_cast<btCollisionShape*>(b.placeholder.get())
                                      : b.compound.get();

        // To Bullet a mass of 0 means an immovable body, so a dynamic body gets at least 1e-4.
        float mass = b.kinematic ? 0.f : std::max(rb.mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        b.motion = std::make_unique<btDefaultMotionState>(objectTransform(*b.object));
        btRigidBody::btRigidBodyConstructionInfo info(mass, b.motion.get(), shape, inertia);
        info.m_friction = 0.6f;
        b.body = std::make_unique<btRigidBody>(info);
        btRigidBody& body = *b.body;
        body.setUserPointer(static_cast<RecBase*>(&b));
        if (b.kinematic) {
            body.setCollisionFlags(body.getCollisionFlags() |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
            // Bullet derives a kinematic body's velocity only while it is awake, so it must not
            // fall asleep.
            body.setActivationState(DISABLE_DEACTIVATION);
        } else {
            uint32_t c = rb.constraints;
            using namespace constraints;
            body.setLinearFactor(btVector3((c & kFreezePositionX) ? 0 : 1,
                                           (c & kFreezePositionY) ? 0 : 1,
                                           (c & kFreezePositionZ) ? 0 : 1));
            body.setAngularFactor(btVector3((c & kFreezeRotationX) ? 0 : 1,
                                            (c & kFreezeRotationY) ? 0 : 1,
                                            (c & kFreezeRotationZ) ? 0 : 1));
            // Bullet multiplies the velocity by (1 - damping)^dt, so this gives a decay of exp(-d
            // * dt): drag 1 becomes a damping of about 0.632 and leaves about 0.368 of the speed
            // after one second.
            auto damping = [](float d) { return d > 0 ? 1.f - std::exp(-d) : 0.f; };
            body.setDamping(damping(rb.drag), damping(rb.angularDrag));
            // Set before addRigidBody, which would otherwise give the body the world's gravity.
            if (!rb.useGravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            if (keepVelocity) {
                // The factors are 0 on frozen axes, so freezing x turns a carried velocity of (3,
                // 2, 0) into (0, 2, 0).
                body.setLinearVelocity(linear * body.getLinearFactor());
                body.setAngularVelocity(angular * body.getAngularFactor());
            }
            // Small fast bodies (bullets) must not tunnel through thin walls.
            if (!b.solids.empty()) {
                btVector3 centre;
                btScalar radius;
                b.compound->getBoundingSphere(centre, radius);
                // With a bounding radius of 0.2, a body that moves more than 0.1 in one step is
                // swept along its path as a sphere of radius 0.08.
                body.setCcdMotionThreshold(radius * 0.5f);
                body.setCcdSweptSphereRadius(radius * 0.4f);
            }
        }
        world.addRigidBody(&body, -1, -1);
        if (!rb.useGravity && !b.kinematic) body.setGravity(btVector3(0, 0, 0));
        rb.pendingVelocity_ = {};
        rb.pendingAngular_ = {};
    }

    // Contacts.
    void queueEnd(const PairKey& key, const PairState& p) {
        // Hooks that were not told of a begin are not told of an end.
        if (!p.announced) return;
        Event e;
        e.key = key;
        e.type = EventType::End;
        e.trigger = p.trigger;
        // The callers erase the pair right after this, so deliver must not ask for its entry.
        e.final = true;
        e.a = p.a;
        e.b = p.b;
        queue.push_back(std::move(e));
    }

    void endPairsOf(uint64_t serial) {
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (it->first.a == serial || it->first.b == serial) {
                queueEnd(it->first, it->second);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }

    void endPair(const PairKey& key) {
        auto it = pairs.find(key);
        if (it == pairs.end()) return;
        queueEnd(key, it->second);
        pairs.erase(it);
    }

    ColliderRec* resolve(const btCollisionObject* o, int index) const {
        RecBase* r = recOf(o);
        if (!r) return nullptr;
        if (r->kind == RecKind::Collider) return static_cast<ColliderRec*>(r);
        auto* b = static_cast<BodyRec*>(r);
        if (b->solids.empty()) return nullptr;
        // A contact point on a compound carries the child's index, and the child's user pointer
        // leads to the collider. Without a usable index the answer is clear only when the body has
        // a single solid collider; otherwise it is null, and gather drops the point.
        if (index >= 0 && index < b->compound->getNumChildShapes())
            return static_cast<ColliderRec*>(b->compound->getChildShape(index)->getUserPointer());
        return b->solids.size() == 1 ? b->solids[0] : nullptr;
    }

    static Vec3 velocityOf(const ColliderRec& r) {
        // The linear velocity of the body's centre; spin adds nothing to it. Colliders without a
        // body count as at rest.
        if (r.body && r.body->body) return fromBt(r.body->body->getLinearVelocity());
        return {};
    }

    void gather() {
        ++generation;
        std::vector<Accum>& found = gatherFound;
        found.clear();
        // The points of one manifold nearly always join the same two colliders: the decision
        // and the place taken for the last pair are kept for the next point.
        ColliderRec *last0 = nullptr, *last1 = nullptr;
        bool lastAllowed = false;
        size_t lastAt = 0;
        int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            int count = m->getNumContacts();
            if (count == 0) continue;  // near but not touching
            for (int j = 0; j < count; ++j) {
                const btManifoldPoint& pt = m->getContactPoint(j);
                ColliderRec* c0 = resolve(m->getBody0(), pt.m_index0);
                ColliderRec* c1 = resolve(m->getBody1(), pt.m_index1);
                if (!c0 || !c1 || c0 == c1) continue;
                if (c0 != last0 || c1 != last1) {
                    last0 = c0;
                    last1 = c1;
                    lastAllowed = pairAllowed(*c0, *c1);
                    if (lastAllowed) {
                        PairKey key = makeKey(*c0->collider, *c1->collider);
                        GatherSlot& slot = gatherIndex[key];
                        // An old generation means this is the pair's first point in this step, so
                        // it gets a new place in `found`. Later points, even from another manifold
                        // of the same pair, find the slot current and add to the same entry.
                        if (slot.generation != generation) {
                            slot = {generation, found.size()};
                            bool c0First = c0->collider->serial() < c1->collider->serial();
                            std::vector<ContactPoint> points;
                            if (!spareLists.empty()) {
                                points = std::move(spareLists.back());
                                spareLists.pop_back();
                            }
                            points.reserve(size_t(count - j));
                            found.push_back(
                                {c0First ? c0 : c1, c0First ? c1 : c0, std::move(points)});
                        }
                        lastAt = slot.at;
                    }
                }
                if (!lastAllowed) continue;
                Accum& acc = found[lastAt];
                // Bullet's normal points from body 1 towards body 0.
                Vec3 normal = fromBt(pt.m_normalWorldOnB);
                // Normals in the entry point towards a, the collider with the lower serial. If c0
                // has serial 9 and c1 serial 4, a is c1 and Bullet's normal is reversed.
                if (acc.a != c0) normal = -normal;
                Vec3 point =
                    (fromBt(pt.getPositionWorldOnA()) + fromBt(pt.getPositionWorldOnB())) * 0.5f;
                acc.points.push_back({point, normal, float(pt.getDistance())});
            }
        }
        for (Accum& acc : found) {
            PairKey key = makeKey(*acc.a->collider, *acc.b->collider);
            bool trigger = acc.a->trigger || acc.b->trigger;
            auto it = pairs.find(key);
            // A pair that changed between trigger and solid contact ends as the old kind, then
            // begins as the new one. endPair erases the entry, so the iterator is replaced by
            // end().
            if (it != pairs.end() && it->second.trigger != trigger) {
                endPair(key);
                it = pairs.end();
            }
            Event e;
            e.key = key;
            e.trigger = trigger;
            e.a = acc.a->collider;
            e.b = acc.b->collider;
            e.relativeVelocity = velocityOf(*acc.a) - velocityOf(*acc.b);
            e.points = std::move(acc.points);
            if (it == pairs.end()) {
                PairState p;
                p.a = acc.a->collider;
                p.b = acc.b->collider;
                p.trigger = trigger;
                p.seen = generation;
                pairs.emplace(key, std::move(p));
                e.type = EventType::Begin;
            } else {
                it->second.seen = generation;
                e.type = EventType::Stay;
            }
            queue.push_back(std::move(e));
        }
        for (auto it = pairs.begin(); it != pairs.end();) {
            if (it->second.seen != generation) {
                queueEnd(it->first, it->second);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }

    static void callHooks(SceneObject& receiver, EventType type, bool trigger, Collider& other,
                          const Contact& contact) {
        if (!receiver.activeInHierarchy() || receiver.dying()) return;
        // Hooks may add components: walk by index over what exists now.
        for (size_t i = 0; i < receiver.components().size(); ++i) {
            Component* c = receiver.components()[i].get();
            if (c->destroyed()) continue;
            // Asked again for each component, because the hook before it may have switched the
            // object off or destroyed it.
            if (!receiver.activeInHierarchy() || receiver.dying()) return;
            if (trigger) {
                if (type == EventType::Begin)
                    c->onTriggerBegin(other);
                else if (type == EventType::Stay)
                    c->onTriggerStay(other);
                else
                    c->onTriggerEnd(other);
            } else {
                if (type == EventType::Begin)
                    c->onContactBegin(contact);
                else if (type == EventType::Stay)
                    c->onContactStay(contact);
                else
                    c->onContactEnd(contact);
            }
        }
    }

    // The collider's object, and its body's object when the body sits above it.
    // The flipped side comes last.
    void deliverSide(Event& e, Collider& self, Collider& other, bool flip) {
        if (self.destroyed() || other.destroyed()) return;
        Contact contact;
        contact.collider = &other;
        contact.other = &other.object();
        contact.ownCollider = &self;
        contact.relativeVelocity = flip ? -e.relativeVelocity : e.relativeVelocity;
        // The hooks see the points through a const contact: each side borrows the event's
        // points and gives them back.
        if (!e.trigger) {
            contact.points = std::move(e.points);
            // The reversal is not undone when the points go back to the event, so another delivery
            // after this side would see reversed normals.
            if (flip)
                for (auto& p : contact.points) p.normal = -p.normal;
        }
        SceneObject& own = self.object();
        Rigidbody* rb = self.attachedRigidbody();
        SceneObject* bodyObject = rb && !rb->destroyed() ? &rb->object() : nullptr;
        callHooks(own, e.type, e.trigger, other, contact);
        // The second call passes the same contact, so a body learns of touches on colliders below
        // it, with ownCollider telling which one was hit. `other` is checked again because the
        // first hooks may have destroyed it.
        if (bodyObject && bodyObject != &own && !other.destroyed())
            callHooks(*bodyObject, e.type, e.trigger, other, contact);
        if (!e.trigger) e.points = std::move(contact.points);
    }

    void deliver(Event& e) {
        Collider* a = e.a.get();
        Collider* b = e.b.get();
        if (!a || !b) return;
        if (!e.final) {
            // The pair may have ended or been ignored since the event was queued.
            auto it = pairs.find(e.key);
            if (it == pairs.end()) return;
            // Set before the hooks run: if one of them ends the pair, say through ignoreCollision,
            // queueEnd then still queues the matching end.
            if (e.type == EventType::Begin) it->second.announced = true;
        }
        deliverSide(e, *a, *b, false);
        if (e.a.get() && e.b.get()) deliverSide(e, *b, *a, true);
    }

    void flush() {
        // A hook that removes a collider or ignores a pair comes back here. The inner call returns
        // at once and the outer loop, which reads queue.size() anew each round, delivers what was
        // added.
        if (flushing) return;
        flushing = true;
        for (size_t i = 0; i < queue.size(); ++i) {
            // Moved out first, since a hook can add to the queue and make it reallocate.
            Event e = std::move(queue[i]);
            deliver(e);
            if (e.points.capacity() > 0) {
                e.points.clear();
                spareLists.push_back(std::move(e.points));
            }
        }
        queue.clear();
        flushing = false;
    }

    // Placement.
    void moveBodyToObject(BodyRec& b) {
        if (!b.body) return;
        btTransform t = objectTransform(*b.object);
        // A jump no step could make (a retry's reset) is a teleport: no velocity, no push.
        constexpr btScalar kTeleport = 1.5f;
        // Bullet derives a kinematic body's velocity from the gap between its interpolation pose
        // and its new one. A move of 0.1 in a step of 0.02 s thus pushes at 5 units per second; a
        // move of 2 exceeds the limit, both poses are set equal and the velocity is zero.
        bool teleport =
            (t.getOrigin() - b.body->getWorldTransform().getOrigin()).length() > kTeleport;
        // Bullet reads a kinematic body's pose from its motion state at the start of a step, so
        // setting the body's transform alone would be undone.
        b.motion->setWorldTransform(t);
        b.body->setWorldTransform(t);
        if (b.kinematic && teleport) b.body->setInterpolationWorldTransform(t);
        if (!b.kinematic) {
            b.body->setInterpolationWorldTransform(t);
            // A sleeping body would otherwise hang where it was put.
            b.body->activate(true);
        }
        world.updateSingleAabb(b.body.get());
    }

    void moveOwnToObject(ColliderRec& r) {
        r.own->setWorldTransform(colliderWorld(r));
        r.own->setInterpolationWorldTransform(r.own->getWorldTransform());
        // Needed because a step does not refresh the box of a sleeping object, and static
        // colliders are kept asleep; ray queries also go through these boxes before the next step.
        world.updateSingleAabb(r.own.get());
    }

    bool scaleChanged(const ColliderRec& r) const {
        // The scale is baked into the Bullet shape, so a real change needs a new shape. The
        // tolerance lets rounding in the recomputed scale pass.
        Vec3 s = r.object->lossyScale();
        return distance(s, r.scale) > 1e-5f;
    }

    // Rebuilds the collider in place; its contact pairs carry on if it still touches.
    void reattach(ColliderRec& r) {
        detach(r);
        attach(r);
    }

    void sync() {
        uint64_t now = scene.placementCounter();
        if (now == seenCounter) return;
        std::vector<BodyRec*> childMoved;
        // The colliders whose objects were placed since the last look, in the list's order:
        // the order of Bullet's updates decides its pair order.
        ++syncSerial;
        moved.clear();
        if (scene.takeWatchedMoves(moves)) {
            for (SceneObject* o : moves) {
                auto it = byObject.find(o);
                if (it == byObject.end()) continue;
                for (ColliderRec* r : it->second)
                    if (r->queuedAt != syncSerial) {
                        r->queuedAt = syncSerial;
                        moved.push_back(r);
                    }
            }
            std::sort(moved.begin(), moved.end(), [](const ColliderRec* a, const ColliderRec* b) {
                return a->listIndex < b->listIndex;
            });
        } else {
            // Without a list of moves every collider is looked at; the stamp test below drops
            // those that stayed put.
            moved = colliderList;
        }
        for (ColliderRec* rec : moved) {
            ColliderRec& r = *rec;
            if (r.object->placementStamp() <= seenCounter) continue;
            // A new parent (which also bumps the stamp) may bring or take away a body.
            bool ownObject = r.own || (r.body && r.object != r.body->object);
            // The body search is skipped for a solid collider on the body's own object. The others
            // may have come under a different parent and so under a different body; reattach then
            // places them anew.
            if (scaleChanged(r) || (ownObject && findBodyFor(*r.collider) != r.body)) {
                reattach(r);
            } else if (r.own) {
                moveOwnToObject(r);
            } else if (r.body && r.object != r.body->object) {
                // Only noted here; its child transform is set after the bodies have moved, so that
                // the box is computed from the body's new pose.
                childMoved.push_back(r.body);
            }
        }
        for (BodyRec* b : bodyList) {
            if (b->object->placementStamp() > seenCounter) moveBodyToObject(*b);
        }
        for (BodyRec* b : childMoved) {
            for (int i = 0; i < int(b->solids.size()); ++i)
                b->compound->updateChildTransform(i, childTransform(*b->solids[size_t(i)], *b),
                                                  true);
            world.updateSingleAabb(b->body.get());
        }
        seenCounter = scene.placementCounter();
    }

    // Whether describe() would still give the kept description: the same comparison, without
    // building one through a virtual call for every collider every step.
    static bool sameShape(const ColliderRec& r) {
        // Compares just the fields each shape uses. A field added to ShapeDesc has to be compared
        // here too, or direct writes of it go unnoticed.
        const ShapeDesc& d = r.desc;
        if (!(d.center == r.collider->center)) return false;
        switch (d.shape) {
            case ColliderShape::Box:
                return d.size == static_cast<const BoxCollider*>(r.collider)->size;
            case ColliderShape::Sphere:
                return d.radius == static_cast<const SphereCollider*>(r.collider)->radius;
            case ColliderShape::Capsule: {
                auto* c = static_cast<const CapsuleCollider*>(r.collider);
                return d.radius == c->radius && d.height == c->height &&
                       d.direction == c->direction;
            }
        }
        return false;
    }

    // Direct writes of public fields show up here, once per step.
    void checkFields() {
        for (size_t i = 0; i < colliderList.size(); ++i) {
            ColliderRec& r = *colliderList[i];
            if (r.trigger != r.collider->isTrigger || r.layer != r.object->layer || !sameShape(r))
                reattach(r);
        }
        for (BodyRec* b : bodyList) {
            Rigidbody& rb = *b->rb;
            if (b->mass != rb.mass || b->useGravity != rb.useGravity ||
                b->isKinematic != rb.isKinematic || b->constraints != rb.constraints ||
                b->drag != rb.drag || b->angularDrag != rb.angularDrag)
                rebuildBody(*b);
        }
    }

    void writeBack() {
        for (BodyRec* b : bodyList) {
            // Kinematic bodies take their pose from the object, not the other way round, and a
            // sleeping body has not moved.
            if (b->kinematic || !b->body || !b->body->isActive()) continue;
            const btTransform& t = b->body->getWorldTransform();
            // Writing a parent's pose carries its children along; as parents come first in
            // bodyList, a child body's own pose is written afterwards and stands.
            b->object->setPositionAndRotation(fromBt(t.getOrigin()),
                                              normalize(fromBt(t.getRotation())));
        }
        // A second pass, because a trigger is placed from its object, and that is final only when
        // all bodies have been written. Triggers of kinematic bodies follow through sync instead.
        for (BodyRec* b : bodyList) {
            if (b->kinematic || !b->body || !b->body->isActive()) continue;
            for (ColliderRec* r : b->triggers) moveOwnToObject(*r);
        }
        // Taken after the writes above, so the next sync does not mistake them for moves made by
        // code. Otherwise moveBodyToObject would place and wake these bodies again in every step,
        // and they could not fall asleep.
        seenCounter = scene.placementCounter();
    }

    void refreshPair(ColliderRec& x, ColliderRec& y) {
        btCollisionObject* ox = bulletObjectOf(x);
        btCollisionObject* oy = bulletObjectOf(y);
        // Two solid colliders of one body share its Bullet object, so there is no pair to refresh.
        if (!ox || !oy || ox == oy) return;
        btBroadphaseProxy* px = ox->getBroadphaseHandle();
        btBroadphaseProxy* py = oy->getBroadphaseHandle();
        if (!px || !py) return;
        btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
        // Dropping the pair frees its manifolds, so stale points push nothing.
        cache->removeOverlappingPair(px, py, &dispatcher);
        // Bullet looks for new pairs when boxes move, so two resting objects might not be paired
        // again by themselves. addOverlappingPair asks PairFilter, which now sees the changed
        // rule.
        if (TestAabbAgainstAabb2(px->m_aabbMin, px->m_aabbMax, py->m_aabbMin, py->m_aabbMax))
            cache->addOverlappingPair(px, py);
    }
};

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    return impl->mayCollide(static_cast<btCollisionObject*>(p0->m_clientObject),
                            static_cast<btCollisionObject*>(p1->m_clientObject));
}

namespace {
bool childPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* r0 = static_cast<ColliderRec*>(s0->getUserPointer());
    auto* r1 = static_cast<ColliderRec*>(s1->getUserPointer());
    // Bullet keeps the child callbacks in global variables, so one function serves every world and
    // finds the right one through the records. Shapes without a record are let through.
    if (!r0 || !r1 || r0->world != r1->world) return true;
    return r0->world->pairAllowed(*r0, *r1);
}
}  // namespace

// Runs the narrowphase of one pair, or skips it for a pair that is known to be settled. Skipping
// leaves the old manifolds in the dispatcher, so gather still finds the contact and reports a
// stay.
void PhysicsWorld::Impl::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                      const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    RecBase* r0 = recOf(o0);
    RecBase* r1 = recOf(o1);
    Impl* impl = nullptr;
    if (r0)
        impl = r0->kind == RecKind::Body ? static_cast<BodyRec*>(r0)->world
                                         : static_cast<ColliderRec*>(r0)->world;
    const int step = impl ? int(impl->stepIndex) : 0;
    const int settledAt = pair.m_internalTmpValue;
    pair.m_internalTmpValue = 0;
    if (!impl || !r1 || !impl->keepSettled || !pair.m_algorithm ||
        !o0->isStaticOrKinematicObject() || !o1->isStaticOrKinematicObject() ||
        !dispatcher.needsCollision(o0, o1)) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    // Both are looked at, so each records this step's placement.
    const bool still0 = impl->stillSinceLastStep(*r0, *o0);
    const bool still1 = impl->stillSinceLastStep(*r1, *o1);
    if (!still0 || !still1) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    // Step 10 finds the points unchanged and stores 10; step 11 sees 10 == 11 - 1, skips the pair
    // and stores 11. The test against 0 keeps an unsettled pair from matching in step 1, where
    // step - 1 is 0 as well.
    if (settledAt == step - 1 && settledAt != 0) {
        pair.m_internalTmpValue = step;
        ++impl->keptPairs;
        return;
    }
    // Still, but not yet known settled: run it and see whether it changed anything.
    btCollisionAlgorithm* algorithm = pair.m_algorithm;
    impl->snapshot(*algorithm, impl->shotBefore);
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    if (pair.m_algorithm != algorithm) return;
    impl->snapshot(*algorithm, impl->shotAfter);
    if (impl->shotBefore == impl->shotAfter) pair.m_internalTmpValue = step;
}

PhysicsWorld::Impl::~Impl() {
    // The records are declared after `world` and so are destroyed before it. Unless their Bullet
    // objects are taken out here, the world would be left holding freed objects.
    for (BodyRec* b : bodyList)
        if (b->body) world.removeRigidBody(b->body.get());
    for (ColliderRec* r : colliderList) {
        if (r->own) world.removeCollisionObject(r->own.get());
        r->object->watchPlacement(false);
    }
    // From here on the components' own destructors and setters see no record and leave the world
    // alone.
    for (auto& [c, r] : colliders) const_cast<Collider*>(c)->rec_ = nullptr;
    for (auto& [rb, b] : bodies) const_cast<Rigidbody*>(rb)->rec_ = nullptr;
}

// PhysicsWorld.

PhysicsWorld::PhysicsWorld(Scene& scene)
    : SceneSystem(scene), impl_(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() {
    for (auto& [c, r] : impl_->colliders) const_cast<Collider*>(c)->world_ = nullptr;
    for (auto& [rb, b] : impl_->bodies) const_cast<Rigidbody*>(rb)->world_ = nullptr;
}

void PhysicsWorld::setKeepSettledPairs(bool keep) { impl_->keepSettled = keep; }
uint64_t PhysicsWorld::keptPairCount() const { return impl_->keptPairs; }

size_t PhysicsWorld::colliderCount() const { return impl_->colliderList.size(); }
size_t PhysicsWorld::bodyCount() const { return impl_->bodyList.size(); }
size_t PhysicsWorld::contactPairCount() const { return impl_->pairs.size(); }

void PhysicsWorld::addCollider(Collider& c) {
    Impl& m = *impl_;
    if (m.colliders.count(&c)) return;
    m.beforeChange(layerBit(c.object().layer));
    auto rec = std::make_unique<ColliderRec>();
    rec->collider = &c;
    rec->ref = &c;
    rec->object = &c.object();
    rec->world = &m;
    ColliderRec& r = *rec;
    m.colliders.emplace(&c, std::move(rec));
    r.listIndex = m.colliderList.size();
    m.colliderList.push_back(&r);
    m.byObject[r.object].push_back(&r);
    // Watched from now on; the next sync looks at it as the scan over every collider did.
    r.object->watchPlacement(true);
    m.scene.noteWatchedMove(*r.object);
    c.world_ = this;
    c.rec_ = &r;
    m.attach(r);
}

void PhysicsWorld::removeCollider(Collider& c) {
    Impl& m = *impl_;
    auto it = m.colliders.find(&c);
    if (it == m.colliders.end()) return;
    ColliderRec& r = *it->second;
    m.beforeChange(layerBit(r.object->layer));
    // The ends are only queued here; the flush at the bottom delivers them once the collider is
    // out of all lists, so a hook that calls back into the world meets no half-removed record.
    m.endPairsOf(c.serial());
    m.detach(r);
    m.colliderList.erase(m.colliderList.begin() + std::ptrdiff_t(r.listIndex));
    // Records behind the gap move up by one: removing index 2 of 5 renumbers the last two.
    for (size_t i = r.listIndex; i < m.colliderList.size(); ++i) m.colliderList[i]->listIndex = i;
    auto on = m.byObject.find(r.object);
    on->second.erase(std::find(on->second.begin(), on->second.end(), &r));
    if (on->second.empty()) m.byObject.erase(on);
    r.object->watchPlacement(false);
    c.rec_ = nullptr;
    m.colliders.erase(it);
    m.flush();
}

void PhysicsWorld::colliderChanged(Collider& c) {
    auto it = impl_->colliders.find(&c);
    if (it == impl_->colliders.end()) return;
    impl_->beforeChange(layerBit(it->second->object->layer));
    impl_->reattach(*it->second);
}

void PhysicsWorld::forgetCollider(Collider& c) {
    auto& ig = impl_->ignored;
    // Serials are not reused, so entries left behind would match nothing and only pile up.
    for (auto it = ig.begin(); it != ig.end();) {
        if (it->a == c.serial() || it->b == c.serial())
            it = ig.erase(it);
        else
            ++it;
    }
}

Rigidbody* PhysicsWorld::bodyOf(const Collider& c) const {
    auto it = impl_->colliders.find(&c);
    if (it == impl_->colliders.end() || !it->second->body) return nullptr;
    return it->second->body->rb;
}

void PhysicsWorld::addBody(Rigidbody& rb) {
    Impl& m = *impl_;
    if (m.bodies.count(&rb)) return;
    if (!m.watches.empty()) {
        uint32_t below = 0;
        for (auto* c : rb.object().getComponentsInChildren<Collider>(true))
            if (m.colliders.count(c)) below |= layerBit(c->object().layer);
        m.beforeChange(below);
    }
    auto rec = std::make_unique<BodyRec>();
    rec->rb = &rb;
    rec->object = &rb.object();
    rec->world = &m;
    for (SceneObject* o = rb.object().parent(); o; o = o->parent()) ++rec->depth;
    BodyRec& b = *rec;
    m.bodies.emplace(&rb, std::move(rec));
    // upper_bound places the body behind others of its depth: depth 1 goes into 0, 1, 1, 2 at
    // index 3, and parents stay ahead of children.
    auto pos = std::upper_bound(m.bodyList.begin(), m.bodyList.end(), b.depth,
                                [](int d, const BodyRec* x) { return d < x->depth; });
    m.bodyList.insert(pos, &b);
    rb.world_ = this;
    rb.rec_ = &b;
    // The body starts with no colliders and the placeholder shape; each solid collider reattached
    // below is added and rebuilds it.
    m.rebuildBody(b);
    // Colliders already registered below this body now move with it.
    for (auto* c : rb.object().getComponentsInChildren<Collider>(true)) {
        auto it = m.colliders.find(c);
        if (it == m.colliders.end()) continue;
        ColliderRec& r = *it->second;
        if (r.body != &b && m.findBodyFor(*c) == &b) m.reattach(r);
    }
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
    Impl& m = *impl_;
    auto it = m.bodies.find(&rb);
    if (it == m.bodies.end()) return;
    BodyRec& b = *it->second;
    m.beforeChange(Impl::layersOf(b.solids) | Impl::layersOf(b.triggers));
    // The object already holds the body's last pose, so the colliders stay where they are.
    if (b.body) m.world.removeRigidBody(b.body.get());
    // Copied because both lists are emptied next, and attach may sort the colliders into a body
    // further up or make them static.
    std::vector<ColliderRec*> moved = b.solids;
    moved.insert(moved.end(), b.triggers.begin(), b.triggers.end());
    b.solids.clear();
    b.triggers.clear();
    m.bodyList.erase(std::find(m.bodyList.begin(), m.bodyList.end(), &b));
    rb.rec_ = nullptr;
    // Taken out of the map so that findBodyFor no longer finds the body, yet kept alive to the end
    // of the function: its compound still refers to the shapes that attach is about to replace.
    std::unique_ptr<BodyRec> gone = std::move(it->second);
    m.bodies.erase(it);
    for (ColliderRec* r : moved) {
        if (r->own) {
            m.world.removeCollisionObject(r->own.get());
            r->own.reset();
        }
        r->body = nullptr;
        m.attach(*r);
    }
}

void PhysicsWorld::bodyChanged(Rigidbody& rb) {
    auto it = impl_->bodies.find(&rb);
    if (it == impl_->bodies.end()) return;
    BodyRec& b = *it->second;
    impl_->beforeChange(Impl::layersOf(b.solids) | Impl::layersOf(b.triggers));
    impl_->rebuildBody(b);
}

int PhysicsWorld::watchLayers(uint32_t layerMask, std::function<void()> beforeChange) {
    const int id = ++impl_->nextWatch;
    impl_->watches.push_back({id, layerMask, std::move(beforeChange)});
    return id;
}

void PhysicsWorld::unwatchLayers(int id) {
    auto& w = impl_->watches;
    w.erase(std::remove_if(w.begin(), w.end(), [id](const Impl::Watch& x) { return x.id == id; }),
            w.end());
}

void PhysicsWorld::syncPlacements() { impl_->sync(); }

void PhysicsWorld::physicsStep(float seconds) {
    Impl& m = *impl_;
    // Written this way so that NaN is refused as well as zero and negative times.
    if (!(seconds > 0)) return;
    m.checkFields();
    m.sync();
    if (!(gravity == m.appliedGravity)) {
        m.world.setGravity(toBt(gravity));
        m.appliedGravity = gravity;
        for (BodyRec* b : m.bodyList)
            if (!b->rb->useGravity && b->body) b->body->setGravity(btVector3(0, 0, 0));
    }
    // Exactly one Bullet step of the engine's step length, so hooks run once per substep.
    ++m.stepIndex;
    m.world.stepSimulation(seconds, 0, seconds);
    // Poses are written before contacts are gathered and delivered, so hooks see the objects where
    // this step left them.
    m.writeBack();
    m.gather();
    m.flush();
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    Impl& m = *impl_;
    if (&a == &b) return;
    PairKey key = makeKey(a, b);
    if (ignore) {
        // insert reports whether the pair was new; asking again for the same state changes nothing
        // and skips the refresh.
        if (!m.ignored.insert(key).second) return;
        // Ignoring mid-contact reports an end. The hero that touches a parkour piece's body
        // while entering its trigger ignores that body at once; without the end its
        // "touching the body" state would stay set and it would never move again.
        m.endPair(key);
    } else {
        if (!m.ignored.erase(key)) return;
    }
    // An unregistered collider has no Bullet object to refresh. The entry in `ignored` stands all
    // the same and takes effect once the collider is added.
    auto ia = m.colliders.find(&a);
    auto ib = m.colliders.find(&b);
    if (ia != m.colliders.end() && ib != m.colliders.end()) m.refreshPair(*ia->second, *ib->second);
    m.flush();
}

bool PhysicsWorld::isIgnoringCollision(const Collider& a, const Collider& b) const {
    return impl_->ignored.count(makeKey(a, b)) != 0;
}

namespace physics_detail {
btBroadphaseInterface& broadphaseOf(PhysicsWorld& world) { return world.impl().broadphase; }
}  // namespace physics_detail

bool PhysicsWorld::raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit* hit,
                           uint32_t layerMask, bool includeTriggers) {
    Vec3 d = normalize(dir);
    // A unit vector has a squared length of 1, so 0.5 clearly separates it from a direction that
    // could not be normalised. A NaN distance is refused too.
    if (lengthSquared(d) < 0.5f || !(maxDistance > 0)) return false;
    // Lets the ray see objects moved since the last step. Shape fields written directly, without a
    // setter, show only after checkFields runs in the next step.
    impl_->sync();
    return castRay(impl_->broadphase, origin, d, std::min(maxDistance, 1e6f), layerMask,
                   includeTriggers, hit);
}

bool PhysicsWorld::linecast(Vec3 from, Vec3 to, RaycastHit* hit, uint32_t layerMask) {
    Vec3 d = to - from;
    float len = length(d);
    if (len < 1e-6f) return false;
    // raycast normalises d itself; len alone limits the reach, so nothing beyond `to` is hit.
    // Triggers are left out.
    return raycast(from, d, len, hit, layerMask, false);
}

}  // namespace kr
