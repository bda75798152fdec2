#include "engine/physics/ray_fan.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/physics_internal.h"
#include "engine/scene/scene.h"

namespace kr {

using namespace physics_detail;

namespace {

struct Candidate {
    ColliderRec* rec;
    btTransform world;
    btVector3 lo, hi;  // the shape's bounds, a little wider
};

// Whether the segment o + t d, t in [0, len], can meet the box; generous at the faces.
bool segmentMeetsBox(const btVector3& o, const btVector3& d, btScalar len, const btVector3& lo,
                     const btVector3& hi) {
    btScalar t0 = 0, t1 = len;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        btScalar inv = 1 / d[i];
        btScalar a = (lo[i] - o[i]) * inv, b = (hi[i] - o[i]) * inv;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

struct RayFan::Impl : btBroadphaseAabbCallback {
    PhysicsWorld* world = nullptr;
    uint64_t placements = 0;
    uint32_t mask = 0;
    btVector3 lo, hi;
    std::vector<Candidate> candidates;

    void add(ColliderRec& r, const btTransform& t) {
        if (r.trigger || !(layerBit(r.object->layer) & mask)) return;
        Candidate c{&r, t, {}, {}};
        r.shape->getAabb(t, c.lo, c.hi);
        // Wider by a hair, so rounding never drops a ray that grazes a face.
        const btVector3 pad = (c.hi - c.lo) * btScalar(1e-4) + btVector3(1e-4f, 1e-4f, 1e-4f);
        c.lo -= pad;
        c.hi += pad;
        candidates.push_back(c);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        forEachCollider(proxy, [this](ColliderRec& r, const btTransform& t) { add(r, t); });
        return true;
    }
};

RayFan::RayFan() : impl_(std::make_unique<Impl>()) {}
RayFan::~RayFan() = default;

void RayFan::gather(PhysicsWorld& world, Vec3 lo, Vec3 hi, uint32_t layerMask) {
    Impl& m = *impl_;
    m.candidates.clear();
    m.world = &world;
    world.syncPlacements();
    m.placements = world.scene().placementCounter();
    m.mask = layerMask;
    m.lo = toBt(lo);
    m.hi = toBt(hi);
    broadphaseOf(world).aabbTest(m.lo, m.hi, m);
}

bool RayFan::raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit* hit,
                     uint32_t layerMask) {
    Impl& m = *impl_;
    if (!m.world) return false;
    Vec3 d = normalize(dir);
    if (lengthSquared(d) < 0.5f || !(maxDistance > 0)) return false;
    const float length = std::min(maxDistance, 1e6f);
    const btVector3 from = toBt(origin), to = toBt(origin + d * length);
    const bool inside = from.x() >= m.lo.x() && from.y() >= m.lo.y() && from.z() >= m.lo.z() &&
                        from.x() <= m.hi.x() && from.y() <= m.hi.y() && from.z() <= m.hi.z() &&
                        to.x() >= m.lo.x() && to.y() >= m.lo.y() && to.z() >= m.lo.z() &&
                        to.x() <= m.hi.x() && to.y() <= m.hi.y() && to.z() <= m.hi.z();
    if (!inside || (layerMask & ~m.mask) || m.world->scene().placementCounter() != m.placements)
        return m.world->raycast(origin, dir, maxDistance, hit, layerMask);
    RayTester tester(from, toBt(d), length, layerMask, false);
    for (Candidate& c : m.candidates)
        if (segmentMeetsBox(tester.from, tester.dir, tester.best, c.lo, c.hi))
            tester.test(*c.rec, c.world);
    return tester.report(origin, d, hit);
}

void RayFan::clear() {
    impl_->candidates.clear();
    impl_->world = nullptr;
}

size_t RayFan::candidateCount() const { return impl_->candidates.size(); }

}  // namespace kr
