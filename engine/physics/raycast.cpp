// Ray casts: Bullet's broadphase finds the candidates, exact shape tests decide. Bullet's own
// convex casts cost several times more per candidate, and the view cones cast thousands of rays.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.h"
#include "engine/scene/object.h"

namespace kr::physics_detail {

namespace {

// castRay walks the broadphase with a RayQuery, which hands the colliders of each proxy to
// RayTester::test; that puts the ray into the collider's frame and solves for the entry distance
// there. Each accepted hit lowers RayTester::best, the limit given to the next shape test, so a
// later shape can only tie or come closer. RayShape and testLocal serve callers that keep shape
// measures and local rays between casts, as RayFan does. Distances need no scaling between frames,
// which holds for unit directions and pure rotations.
struct ShapeHit {
    btScalar t;
    btVector3 normal;  // shape-local
};

// Ray (o + t d, t in [0, maxT]) against a shape in its own frame; false when missed or when
// the origin lies inside.
bool rayBox(const btVector3& h, const btVector3& o, const btVector3& d, btScalar maxT,
            ShapeHit& out) {
    // Slab test: the ray is in the box from the last slab entry (tMin) to the first slab exit
    // (tMax). With h = (1, 1, 1), o = (-3, 0, 0) and d = (1, 0, 0), x gives t0 = 2 and t1 = 4, so
    // t = 2 with normal (-1, 0, 0).
    btScalar tMin = 0, tMax = maxT;
    int axis = -1;
    btScalar sign = 0;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(o[i]) > h[i]) inside = false;
        // Parallel to this slab, where 1 / d[i] would blow up: outside it the ray can't hit,
        // inside it the slab sets no limit.
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) return false;
            continue;
        }
        btScalar inv = 1 / d[i];
        btScalar t0 = (-h[i] - o[i]) * inv, t1 = (h[i] - o[i]) * inv;
        btScalar s = -1;
        // A ray running towards negative i enters by the positive face, so the ends swap and the
        // normal points the other way.
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1;
        }
        if (t0 > tMin) {
            tMin = t0;
            axis = i;
            sign = s;
        }
        tMax = std::min(tMax, t1);
        if (tMin > tMax) return false;
    }
    // An origin exactly on a face still counts as inside. With axis still -1 no face was entered
    // past t = 0, and the normal below would be written out of bounds.
    if (inside || axis < 0) return false;
    out.t = tMin;
    out.normal = btVector3(0, 0, 0);
    out.normal[axis] = sign;
    return true;
}

// Entry into a sphere at centre c; the caller has ruled out an origin inside.
bool raySphere(const btVector3& c, btScalar r, const btVector3& o, const btVector3& d,
               btScalar maxT, ShapeHit& out) {
    // For a unit d the distance solves t² + 2bt + cc = 0, and the smaller root is the entry.
    // Radius 1 at the origin, o = (-3, 0, 0), d = (1, 0, 0): b = -3, cc = 8, disc = 1, t = 3 - 1 =
    // 2.
    btVector3 m = o - c;
    btScalar b = m.dot(d);
    btScalar cc = m.length2() - r * r;
    if (cc > 0 && b > 0) return false;
    btScalar disc = b * b - cc;
    if (disc < 0) return false;
    btScalar t = -b - std::sqrt(disc);
    if (t < 0 || t > maxT) return false;
    out.t = t;
    out.normal = (m + d * t) / r;
    return true;
}

// Tries the cylinder side, then both cap spheres, lowering maxT after each hit so the nearest
// entry is left in `out`.
bool rayCapsule(int up, btScalar half, btScalar r, const btVector3& o, const btVector3& d,
                btScalar maxT, ShapeHit& out) {
    btVector3 onAxis(0, 0, 0);
    // The point of the axis segment nearest the origin. This check also meets raySphere's
    // precondition for both caps.
    onAxis[up] = std::max(-half, std::min(half, o[up]));
    if ((o - onAxis).length2() <= r * r) return false;  // starts inside
    bool found = false;
    ShapeHit h;
    // The side of the cylinder between the caps.
    int a = (up + 1) % 3, b = (up + 2) % 3;
    // Only the part of the ray across the axis matters here. Along the axis qa is near 0, the
    // division would fail, and only the caps can be hit.
    btScalar qa = d[a] * d[a] + d[b] * d[b];
    if (qa > 1e-12f) {
        btScalar qb = o[a] * d[a] + o[b] * d[b];
        btScalar qc = o[a] * o[a] + o[b] * o[b] - r * r;
        btScalar disc = qb * qb - qa * qc;
        if (disc >= 0) {
            btScalar t = (-qb - std::sqrt(disc)) / qa;
            btScalar y = o[up] + d[up] * t;
            // Beyond `half` the endless cylinder is no longer the capsule's surface, so the hit is
            // left to the caps.
            if (t >= 0 && t <= maxT && std::fabs(y) <= half) {
                out.t = t;
                out.normal = btVector3(0, 0, 0);
                out.normal[a] = (o[a] + d[a] * t) / r;
                out.normal[b] = (o[b] + d[b] * t) / r;
                maxT = t;
                found = true;
            }
        }
    }
    // Whole spheres will do: their inner halves lie within the capsule, so a ray from outside
    // enters the capsule no later than it meets them.
    for (btScalar end : {-half, half}) {
        btVector3 c(0, 0, 0);
        c[up] = end;
        if (raySphere(c, r, o, d, maxT, h)) {
            out = h;
            maxT = h.t;
            found = true;
        }
    }
    return found;
}

bool rayLocal(const RayShape& s, const btVector3& o, const btVector3& d, btScalar maxT,
              ShapeHit& out) {
    switch (s.kind) {
        case ColliderShape::Box:
            return rayBox(s.half, o, d, maxT, out);
        case ColliderShape::Sphere:
            // raySphere leaves this check to its caller; the box and capsule tests make their own.
            if (o.length2() <= s.radius * s.radius) return false;
            return raySphere(btVector3(0, 0, 0), s.radius, o, d, maxT, out);
        case ColliderShape::Capsule:
            return rayCapsule(s.up, s.halfHeight, s.radius, o, d, maxT, out);
    }
    return false;
}

struct RayQuery : btBroadphaseRayCallback {
    RayQuery(const btVector3& from, const btVector3& dir, btScalar length, uint32_t mask,
             bool triggers)
        : tester(from, dir, length, mask, triggers) {
        // Bullet's tree walk reads these to test node bounds; a zero component gets a huge inverse
        // instead of a division by zero.
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }
    RayTester tester;

    bool process(const btBroadphaseProxy* proxy) override {
        forEachCollider(proxy, [this](ColliderRec& r, const btTransform& t) { tester.test(r, t); });
        return true;
    }
};

}  // namespace

// The casts are unchecked, so desc.shape must match the Bullet shape's real type.
RayShape::RayShape(const ColliderRec& r) : kind(r.desc.shape) {
    const btCollisionShape* s = r.shape.get();
    switch (kind) {
        case ColliderShape::Box:
            // Bullet keeps a box shrunk by its collision margin; this adds the margin back to get
            // the outer faces.
            half = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
            break;
        case ColliderShape::Sphere:
            radius = static_cast<const btSphereShape*>(s)->getRadius();
            break;
        case ColliderShape::Capsule: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            up = c->getUpAxis();
            // Measured to the cap centres, without the radius: half height 1 and radius 0.5 make a
            // capsule 3 long.
            halfHeight = c->getHalfHeight();
            radius = c->getRadius();
            break;
        }
    }
}

namespace {

// Whether a shape's hit becomes the closest so far. At the same distance the lower serial wins,
// whatever order the candidates come in.
inline void keepCloser(RayTester& t, ColliderRec& r, const btMatrix3x3& basis, const ShapeHit& h) {
    // Ties do arrive here, since the solvers refuse only distances greater than `best`.
    if (t.hit && h.t == t.best && t.hit->collider->serial() < r.collider->serial()) return;
    t.best = h.t;
    t.hit = &r;
    if (t.wantNormal) t.normal = basis * h.normal;
}

}  // namespace

// The origin takes the full inverse transform, the direction only the inverse rotation, as an
// offset means nothing to it.
void RayTester::test(ColliderRec& r, const btTransform& world) {
    if (!accepts(r)) return;
    // Everything in one place for a single ray, which meets each shape once: taking the
    // shape's measures into a RayShape first costs a single ray about a tenth more.
    const btVector3 o = world.invXform(from), d = world.getBasis().transpose() * dir;
    const btCollisionShape* s = r.shape.get();
    ShapeHit h;
    bool met = false;
    switch (r.desc.shape) {
        case ColliderShape::Box:
            met = rayBox(static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin(), o, d, best,
                         h);
            break;
        case ColliderShape::Sphere: {
            const btScalar rad = static_cast<const btSphereShape*>(s)->getRadius();
            met = o.length2() > rad * rad && raySphere(btVector3(0, 0, 0), rad, o, d, best, h);
            break;
        }
        case ColliderShape::Capsule: {
            auto* c = static_cast<const btCapsuleShape*>(s);
            met = rayCapsule(c->getUpAxis(), c->getHalfHeight(), c->getRadius(), o, d, best, h);
            break;
        }
    }
    if (met) keepCloser(*this, r, world.getBasis(), h);
}

// The caller must have checked accepts() and moved o and d into the collider's frame; `basis` only
// turns the normal back.
void RayTester::testLocal(ColliderRec& r, const btMatrix3x3& basis, const RayShape& shape,
                          const btVector3& o, const btVector3& d) {
    ShapeHit h;
    if (rayLocal(shape, o, d, best, h)) keepCloser(*this, r, basis, h);
}

bool RayTester::report(Vec3 origin, Vec3 dir, RaycastHit* out, bool withNormal) const {
    // `dir` must be the unit direction that was cast, or the point won't match the distance.
    // keepCloser fills `normal` only while wantNormal is on, so ask for it here only then.
    if (!hit) return false;
    if (out) {
        out->distance = float(best);
        out->point = origin + dir * out->distance;
        out->normal = withNormal ? normalize(fromBt(normal)) : Vec3{};
        out->collider = hit->collider;
    }
    return true;
}

// `dir` must be of unit length: the solvers and the broadphase limit both take t as a distance.
bool castRay(btBroadphaseInterface& broadphase, Vec3 origin, Vec3 dir, float length, uint32_t mask,
             bool triggers, RaycastHit* hit) {
    btVector3 from = toBt(origin);
    RayQuery q(from, toBt(dir), length, mask, triggers);
    broadphase.rayTest(from, toBt(origin + dir * length), q);
    return q.tester.report(origin, dir, hit);
}

}  // namespace kr::physics_detail
