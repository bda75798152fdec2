#include "engine/physics/ray_fan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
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
    RayShape shape;
    btMatrix3x3 toLocal;  // the world basis transposed
    // The last ray origin in the collider's frame: a fan's rays mostly share one.
    btVector3 lastFrom, localFrom;
    bool haveFrom = false;
};

// Whether the segment o + t d, t in [0, len], can meet the box; generous at the faces. `inv`
// holds 1 / d per axis, 0 where d is 0.
bool segmentMeetsBox(const btVector3& o, const btVector3& inv, btScalar len, const btVector3& lo,
                     const btVector3& hi) {
    btScalar t0 = 0, t1 = len;
    for (int i = 0; i < 3; ++i) {
        if (inv[i] == 0) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        btScalar a = (lo[i] - o[i]) * inv[i], b = (hi[i] - o[i]) * inv[i];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t0 > t1) return false;
    }
    return true;
}

// A direction's place around the circle, 0 to 4, growing with the angle: cheaper than atan2
// and as good for sorting directions.
float pseudoAngle(float x, float z) {
    const float s = std::fabs(x) + std::fabs(z);
    const float p = z / s;
    return x >= 0 ? 1 - p : 3 + p;
}

constexpr int kSectors = 128;
constexpr float kSectorPad = 2e-3f;  // pseudo-angle units, far above any rounding

int sectorOf(float pseudo) {
    return std::min(kSectors - 1, std::max(0, int(pseudo * (kSectors / 4.f))));
}

}  // namespace

struct RayFan::Impl : btBroadphaseAabbCallback {
    PhysicsWorld* world = nullptr;
    uint64_t placements = 0;
    uint32_t mask = 0;
    btVector3 lo, hi;
    std::vector<Candidate> candidates;
    size_t worldRays = 0;
    // With a hub: the candidates in each sector of directions around it, one bit each in
    // `words` words per sector, so a sector's candidates come out in the order gathered.
    bool hubbed = false;
    float hubX = 0, hubZ = 0;
    size_t words = 0;
    std::vector<uint64_t> sectorBits;

    void mark(int sector, uint32_t i) {
        sectorBits[size_t(sector) * words + i / 64] |= uint64_t(1) << (i % 64);
    }
    bool sectorEmpty(int sector) const {
        const uint64_t* row = sectorBits.data() + size_t(sector) * words;
        for (size_t w = 0; w < words; ++w)
            if (row[w]) return false;
        return true;
    }
    template <class F>
    void forEachInSector(int sector, F&& f) {
        const uint64_t* row = sectorBits.data() + size_t(sector) * words;
        for (size_t w = 0; w < words; ++w)
            for (uint64_t bits = row[w]; bits; bits &= bits - 1)
                f(candidates[w * 64 + size_t(std::countr_zero(bits))]);
    }

    void sort() {
        words = (candidates.size() + 63) / 64;
        sectorBits.assign(size_t(kSectors) * words, 0);
        for (uint32_t i = 0; i < candidates.size(); ++i) {
            const Candidate& c = candidates[i];
            const float x0 = float(c.lo.x()) - hubX, x1 = float(c.hi.x()) - hubX;
            const float z0 = float(c.lo.z()) - hubZ, z1 = float(c.hi.z()) - hubZ;
            if (x0 <= 0 && x1 >= 0 && z0 <= 0 && z1 >= 0) {  // around the hub: every direction
                for (int k = 0; k < kSectors; ++k) mark(k, i);
                continue;
            }
            // The footprint's corners; the directions that meet it are the arc between them
            // that leaves out the widest gap.
            float a[4] = {pseudoAngle(x0, z0), pseudoAngle(x1, z0), pseudoAngle(x0, z1),
                          pseudoAngle(x1, z1)};
            std::sort(a, a + 4);
            int gapAfter = 3;
            float widest = a[0] + 4 - a[3];
            for (int k = 0; k < 3; ++k)
                if (a[k + 1] - a[k] > widest) {
                    widest = a[k + 1] - a[k];
                    gapAfter = k;
                }
            float from = a[(gapAfter + 1) % 4] - kSectorPad, to = a[gapAfter] + kSectorPad;
            if (to < from) to += 4;
            const int first = int(std::floor(from * (kSectors / 4.f)));
            const int last = int(std::floor(to * (kSectors / 4.f)));
            for (int k = first; k <= last && k < first + kSectors; ++k)
                mark((k % kSectors + kSectors) % kSectors, i);
        }
    }

    void add(ColliderRec& r, const btTransform& t) {
        if (r.trigger || !(layerBit(r.object->layer) & mask)) return;
        Candidate c{&r, t, {}, {}, RayShape(r), t.getBasis().transpose(), {}, {}};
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
    m.hubbed = false;
    m.worldRays = 0;
    m.world = &world;
    world.syncPlacements();
    m.placements = world.scene().placementCounter();
    m.mask = layerMask;
    m.lo = toBt(lo);
    m.hi = toBt(hi);
    broadphaseOf(world).aabbTest(m.lo, m.hi, m);
}

void RayFan::gatherAround(PhysicsWorld& world, Vec3 hub, float reach, float yLo, float yHi,
                          uint32_t layerMask, float yawFrom, float yawTo) {
    Vec3 lo{hub.x - reach, yLo, hub.z - reach}, hi{hub.x + reach, yHi, hub.z + reach};
    // A degree wider each way for rays a rounding past the ends; a slice of the circle lies
    // within the box of its hub, its two ends and any of the four compass points it passes.
    yawFrom -= 1;
    yawTo += 1;
    if (yawTo - yawFrom < 360) {
        const auto at = [&](float yaw) {
            const float a = yaw * kDegToRad;
            return Vec3{hub.x + reach * std::sin(a), 0, hub.z + reach * std::cos(a)};
        };
        Vec3 sliceLo = hub, sliceHi = hub;
        const auto take = [&](Vec3 p) {
            sliceLo = {std::min(sliceLo.x, p.x), 0, std::min(sliceLo.z, p.z)};
            sliceHi = {std::max(sliceHi.x, p.x), 0, std::max(sliceHi.z, p.z)};
        };
        take(at(yawFrom));
        take(at(yawTo));
        for (float k = std::ceil(yawFrom / 90) * 90; k < yawTo; k += 90) take(at(k));
        constexpr float kPad = 0.01f;
        lo = {std::max(lo.x, sliceLo.x - kPad), yLo, std::max(lo.z, sliceLo.z - kPad)};
        hi = {std::min(hi.x, sliceHi.x + kPad), yHi, std::min(hi.z, sliceHi.z + kPad)};
    }
    gather(world, lo, hi, layerMask);
    Impl& m = *impl_;
    m.hubbed = true;
    m.hubX = hub.x;
    m.hubZ = hub.z;
    m.sort();
}

bool RayFan::raycast(Vec3 origin, Vec3 dir, float maxDistance, RaycastHit* hit, uint32_t layerMask,
                     bool withNormal) {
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
    if (!inside || (layerMask & ~m.mask) || m.world->scene().placementCounter() != m.placements) {
        ++m.worldRays;
        return m.world->raycast(origin, dir, maxDistance, hit, layerMask);
    }
    // Most of a cone's rays meet nothing: with no candidate in their way there is no hit to
    // report, and nothing to set up for one.
    const bool fromHub =
        m.hubbed && origin.x == m.hubX && origin.z == m.hubZ && (d.x != 0 || d.z != 0);
    const int sector = fromHub ? sectorOf(pseudoAngle(d.x, d.z)) : 0;
    if (fromHub ? m.sectorEmpty(sector) : m.candidates.empty()) return false;
    RayTester tester(from, toBt(d), length, layerMask, false);
    tester.wantNormal = withNormal;
    btVector3 inv(0, 0, 0);
    for (int i = 0; i < 3; ++i)
        if (std::fabs(tester.dir[i]) >= 1e-12f) inv[i] = 1 / tester.dir[i];
    auto consider = [&](Candidate& c) {
        if (!segmentMeetsBox(tester.from, inv, tester.best, c.lo, c.hi) || !tester.accepts(*c.rec))
            return;
        // As RayTester::test puts the ray into the collider's frame, the origin kept.
        const btVector3& f = tester.from;
        if (!c.haveFrom || c.lastFrom.x() != f.x() || c.lastFrom.y() != f.y() ||
            c.lastFrom.z() != f.z()) {
            c.lastFrom = f;
            c.localFrom = c.toLocal * (f - c.world.getOrigin());
            c.haveFrom = true;
        }
        tester.testLocal(*c.rec, c.world.getBasis(), c.shape, c.localFrom, c.toLocal * tester.dir);
    };
    if (fromHub) {
        m.forEachInSector(sector, consider);
    } else {
        for (Candidate& c : m.candidates) consider(c);
    }
    return tester.report(origin, d, hit, withNormal);
}

void RayFan::clear() {
    impl_->candidates.clear();
    impl_->hubbed = false;
    impl_->world = nullptr;
}

size_t RayFan::candidateCount() const { return impl_->candidates.size(); }

size_t RayFan::worldRays() const { return impl_->worldRays; }

void RayFan::describe(std::vector<unsigned char>& out) const {
    const Impl& m = *impl_;
    auto put = [&](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
    };
    auto putVec = [&](const btVector3& v) { put(v.m_floats, 3 * sizeof(btScalar)); };
    putVec(m.lo);
    putVec(m.hi);
    const float hub[3] = {m.hubbed ? 1.f : 0.f, m.hubX, m.hubZ};
    put(hub, sizeof hub);
    put(&m.mask, sizeof m.mask);
    // One record a candidate, of 4-byte fields only: no padding goes into the bytes.
    struct Record {
        uint32_t serial[2], layer, trigger, kind, up;
        float basis[9], origin[3], lo[3], hi[3], half[3], radius, halfHeight;
    };
    static_assert(sizeof(Record) == 29 * 4);
    const size_t at = out.size();
    out.resize(at + m.candidates.size() * sizeof(Record));
    unsigned char* to = out.data() + at;
    for (const Candidate& c : m.candidates) {
        const ColliderRec& r = *c.rec;
        const RayShape& s = c.shape;
        const uint64_t serial = r.collider->serial();
        Record rec{{uint32_t(serial), uint32_t(serial >> 32)},
                   uint32_t(r.object->layer),
                   uint32_t(r.trigger),
                   uint32_t(s.kind),
                   uint32_t(s.up),
                   {},
                   {},
                   {},
                   {},
                   {},
                   float(s.radius),
                   float(s.halfHeight)};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) rec.basis[3 * i + j] = float(c.world.getBasis()[i][j]);
            rec.origin[i] = float(c.world.getOrigin()[i]);
            rec.lo[i] = float(c.lo[i]);
            rec.hi[i] = float(c.hi[i]);
            rec.half[i] = float(s.half[i]);
        }
        std::memcpy(to, &rec, sizeof rec);
        to += sizeof rec;
    }
}

}  // namespace kr
