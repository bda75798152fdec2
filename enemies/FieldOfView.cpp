#include "enemies/FieldOfView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/physics_layers.h"
#include "core/wiring.h"
#include "enemies/EnemyManager.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ray_fan.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"

namespace kr {

namespace {

// The scene's solid parkour colliders with their world bounds, gathered again only when
// objects come or go, and each bound again only when its piece has been moved.
class ParkourSightBlockers : public SceneSystem {
  public:
    using SceneSystem::SceneSystem;
    struct Piece {
        Ref<Collider> collider;
        uint64_t stamp = 0;
        Bounds bounds;
        bool box = false;  // a box is hit-tested here; other shapes go to the physics
        Vec3 centre, half;
        Quat toLocal;
    };
    std::vector<Piece>& pieces() {
        const size_t count = scene().objects().size();
        if (count != seenObjects_) {
            seenObjects_ = count;
            pieces_.clear();
            for (Collider* c : scene().findComponents<Collider>(true))
                if (!c->isTrigger && c->object().layer == level_layers::Parkour) {
                    Piece& p = pieces_.emplace_back();
                    p.collider = c;
                }
            settled_ = false;
        }
        // Every cone asks each frame; nothing has moved since the last look unless the scene's
        // placement counter has, so the walk over the pieces' stamps runs once a frame at most.
        const uint64_t placements = scene().placementCounter();
        if (settled_ && placements == seenPlacements_) return pieces_;
        seenPlacements_ = placements;
        settled_ = true;
        for (Piece& p : pieces_) {
            Collider* c = p.collider.get();
            if (!c || !c->registered()) {
                settled_ = false;  // may register later without a move
                continue;
            }
            const uint64_t stamp = c->object().placementStamp();
            if (stamp != p.stamp || p.stamp == 0) {
                p.stamp = stamp;
                p.bounds = c->bounds();
                if (auto* box = dynamic_cast<BoxCollider*>(c)) {
                    p.box = true;
                    p.centre = box->worldCenter();
                    p.half = box->scaledSize() * 0.5f;
                    p.toLocal = inverse(box->worldRotation());
                }
            }
        }
        return pieces_;
    }

  private:
    size_t seenObjects_ = size_t(-1);
    uint64_t seenPlacements_ = 0;
    bool settled_ = false;
    std::vector<Piece> pieces_;
};

// The cones whose fan this frame marked to be built when first read. Before a collider on
// the cones' layers comes, goes or changes (a tree removed at the end of the frame), they are
// built, from the world the frame left.
class StaleFans : public SceneSystem {
  public:
    explicit StaleFans(Scene& scene) : SceneSystem(scene), physics_(scene.system<PhysicsWorld>()) {
        watch_ = physics_.watchLayers(FieldOfView::kConeObstacleMask, [this] { buildAll(); });
    }
    ~StaleFans() override { physics_.unwatchLayers(watch_); }
    // A new frame: the marks of the last one were either read or are marked again.
    void inputUpdate() override {
        fans_.clear();
        ++frame_;
    }
    uint64_t frame() const { return frame_; }
    void add(FieldOfView& f) { fans_.emplace_back(&f); }

  private:
    void buildAll() {
        for (size_t i = 0; i < fans_.size(); ++i)
            if (FieldOfView* f = fans_[i].get()) f->refreshViewMesh();
        fans_.clear();
    }
    PhysicsWorld& physics_;
    int watch_ = 0;
    uint64_t frame_ = 1;
    std::vector<Ref<FieldOfView>> fans_;
};

// The box frame of a piece, where rayBox takes its origin.
Vec3 inBox(const ParkourSightBlockers::Piece& p, Vec3 point) {
    return p.toLocal * (point - p.centre);
}

// Distance along a ray to an oriented box, within [0, maxDst]; false on a miss. The origin `o`
// is in the box's frame (inBox), the direction in the world's.
bool rayBox(const ParkourSightBlockers::Piece& p, Vec3 o, Vec3 dir, float maxDst, float* dst) {
    const Vec3 d = p.toLocal * dir;
    float enter = 0, leave = maxDst;
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z},
                hs[3] = {p.half.x, p.half.y, p.half.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(ds[i]) < 1e-8f) {
            if (std::fabs(os[i]) > hs[i]) return false;
            continue;
        }
        float t0 = (-hs[i] - os[i]) / ds[i], t1 = (hs[i] - os[i]) / ds[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (enter <= 0) return false;  // starts inside: not reported, as with the physics rays
    *dst = enter;
    return true;
}

}  // namespace

FieldOfView::FieldOfView() = default;
FieldOfView::~FieldOfView() = default;

EnemyManager* FieldOfView::enemy() const { return enemy_.get(object()); }

void FieldOfView::onActivate() {
    if (!canIndicateRangeEnemy) return;
    EnemyManager* e = enemy();
    float delay = e && e->EnemyType != 0 ? 1.0f : 0.25f;
    startRoutine(FindTargetWithDelay(delay));
}

void FieldOfView::onFirstFrame() {
    viewMesh = std::make_shared<Mesh>();
    viewMesh->name = "View Mesh";
    if (KR_WIRED(viewMeshFilter)) {
        viewMeshFilter->mesh = viewMesh;
        viewMeshFilter->refresh = [self = Ref<FieldOfView>(this)] {
            if (FieldOfView* f = self.get()) f->refreshViewMesh();
        };
    }
    if (auto* gm = scene().mainCameraComponent<GameManager>()) playerTrans = gm->Player;
}

Routine FieldOfView::FindTargetWithDelay(float delay) {
    for (;;) {
        co_await wait(delay);
        FindVisibleTargets();
    }
}

bool FieldOfView::clearSight(Vec3 from, Vec3 dir, float dist) {
    // Both heights: a low piece or barrier hides the hero as a raised bar does. Lifted off the
    // roots, the rays also miss the seam where two floors meet.
    PhysicsWorld& physics = scene().system<PhysicsWorld>();
    RaycastHit hit;
    for (float lift : {kSightLow, kSightHigh})
        if (physics.raycast(from + Vec3(0, lift, 0), dir, dist, &hit, ~playerMask)) return false;
    return true;
}

void FieldOfView::findRaisedSectors(Vec3 foot) {
    raisedSectors_.clear();
    const float low = foot.y + kSightLow, high = foot.y + kSightHigh;
    for (const ParkourSightBlockers::Piece& p : scene().system<ParkourSightBlockers>().pieces()) {
        Collider* c = p.collider.get();
        if (!c || !c->registered()) continue;
        const Bounds& b = p.bounds;
        if (b.min.y <= low || b.min.y > high || b.max.y < high) continue;  // the low ray meets it
        const Vec3 half = b.size() * 0.5f;
        const float r2 = half.x * half.x + half.z * half.z;
        const float dx = b.center().x - foot.x, dz = b.center().z - foot.z;
        const float d2 = dx * dx + dz * dz;
        const float r = std::sqrt(r2);
        if (d2 >= (viewRadius + r) * (viewRadius + r)) continue;
        // The piece's footprint circle as seen from the roots, a degree wider for the rays
        // that graze it.
        const float d = std::sqrt(d2);
        // Every high ray of the cone starts at the same point: put it into the box once.
        const Vec3 top = p.box ? inBox(p, foot + Vec3(0, kSightHigh, 0)) : Vec3{};
        if (d2 <= r2)
            raisedSectors_.push_back({0, 180.f, 0, d + r, &p, top});
        else
            raisedSectors_.push_back({std::atan2(dx, dz) * kRadToDeg,
                                      std::asin(r / d) * kRadToDeg + 1.f, d - r, d + r, &p, top});
    }
}

bool FieldOfView::castConeRay(Vec3 origin, Vec3 dir, float length, RaycastHit* hit, uint32_t mask) {
    // The cone is drawn from hit points: no normal wanted.
    if (drawing_) return fan_->raycast(origin, dir, length, hit, mask, false);
    return scene().system<PhysicsWorld>().raycast(origin, dir, length, hit, mask);
}

bool FieldOfView::coneRay(Vec3 foot, float yaw, Vec3 dir, RaycastHit* hit) {
    bool low = castConeRay(foot + Vec3(0, kSightLow, 0), dir, viewRadius, hit, kConeObstacleMask);
    // The high ray meets only the raised pieces whose sector holds this yaw: boxes are tested
    // here, on the stretch where they can be; anything else by the physics.
    const Vec3 top = foot + Vec3(0, kSightHigh, 0);
    float best = low ? hit->distance : viewRadius;
    bool high = false;
    for (const RaisedSector& s : drawing_ ? facingSectors_ : raisedSectors_) {
        if (s.nearDst >= best || std::fabs(deltaAngle(s.yaw, yaw)) > s.halfWidth) continue;
        const auto& p = *static_cast<const ParkourSightBlockers::Piece*>(s.piece);
        float dst = 0;
        RaycastHit up;
        if (p.box) {
            if (!rayBox(p, s.topInBox, dir, best, &dst)) continue;
            up.point = top + dir * dst;
            up.distance = dst;
            up.collider = p.collider.get();
        } else {
            const float from = s.nearDst, to = std::min(s.farDst, best);
            if (!castConeRay(top + dir * from, dir, to - from, &up,
                             layerBit(level_layers::Parkour)))
                continue;
            up.distance += from;
        }
        if (up.distance < best) {
            best = up.distance;
            *hit = up;
            high = true;
        }
    }
    if (high) low = true;
    // The cone lies flat at the roots, whichever height the ray struck at.
    if (low) hit->point.y = foot.y;
    return low;
}

void FieldOfView::onPhysicsStep() {
    EnemyManager* e = enemy();
    if (!e || e->foundPlayerCanAttack || !canIndicateRangeEnemy) return;
    SceneObject* hero = playerTrans.get();
    if (!hero) return;
    Vec3 own = object().position();
    Vec3 dir = normalize(hero->position() - own);
    if (angleBetween(object().forward(), dir) >= viewAngle * 0.5f) return;
    float dist = distance(own, hero->position());
    if (dist < viewRadius && clearSight(own, dir, dist)) e->PlayerFound();
}

void FieldOfView::FindVisibleTargets() {
    EnemyManager* e = enemy();
    SceneObject* hero = playerTrans.get();
    if (!e || !hero) return;
    Vec3 own = object().position();
    Vec3 dir = normalize(hero->position() - own);
    if (angleBetween(object().forward(), dir) >= viewAngle * 0.5f) return;
    float dist = distance(own, hero->position());
    if (dist < viewRadius && clearSight(own, dir, dist)) {
        e->angryEnemy = true;
        e->NearPlayer();
    } else {
        e->angryEnemy = false;
    }
}

void FieldOfView::afterFrame() {
    // Nobody sees a hidden cone: its fan waits until the frame it shows again. Sight itself
    // (the physics-step check and the periodic search) does not use the fan.
    if (KR_WIRED(viewMeshFilter) && !viewMeshFilter->object().activeInHierarchy()) return;
    if (!buildWhenRead || !viewMesh) {
        DrawFieldOfView();
        return;
    }
    // Headless, only the cones near the hero are read. Nothing after this hook moves the enemy
    // or what its rays can meet, and a collider that comes or goes on those layers has the fan
    // built first (StaleFans): built when read, it is what a rebuild here would give. The
    // placements go into the physics world here all the same, as the rebuild's gathering did,
    // so the world's steps see the same order of updates.
    scene().system<PhysicsWorld>().syncPlacements();
    stale_ = true;
    StaleFans& fans = scene().system<StaleFans>();
    if (listedIn_ != fans.frame()) {
        listedIn_ = fans.frame();
        fans.add(*this);
    }
}

void FieldOfView::refreshViewMesh() {
    // An enemy being torn down is read by nobody.
    if (stale_ && !object().dying()) DrawFieldOfView();
    stale_ = false;
}

bool FieldOfView::fanHasTriangles() const {
    if (!viewMesh) return false;
    // A rebuild draws a ray for each step and one more, a triangle between each two.
    if (stale_) return int(std::nearbyint(viewAngle * meshResolution)) >= 1;
    return viewMesh->triangleCount() > 0;
}

Vec3 FieldOfView::DirFromAngle(float angleInDegree, bool angleIsGlobal) const {
    if (!angleIsGlobal) angleInDegree += object().eulerAngles().y;
    float a = angleInDegree * kDegToRad;
    return {std::sin(a), 0, std::cos(a)};
}

ViewCastInfo FieldOfView::ViewCast(float globalAngle) {
    Vec3 dir = DirFromAngle(globalAngle, true);
    Vec3 own = drawing_ ? drawOrigin_ : object().position();
    if (!drawing_) findRaisedSectors(own);
    RaycastHit hit;
    if (coneRay(own, globalAngle, dir, &hit)) return {true, hit.point, hit.distance, globalAngle};
    return {false, own + dir * viewRadius, viewRadius, globalAngle};
}

EdgeInfo FieldOfView::FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) {
    float minAngle = minViewCast.angle;
    float maxAngle = maxViewCast.angle;
    Vec3 minPoint, maxPoint;
    for (int i = 0; i < edgeResolveIterations; ++i) {
        float angle = (maxAngle + minAngle) * 0.5f;
        ViewCastInfo probe = ViewCast(angle);
        if (minViewCast.hit && std::fabs(minViewCast.dst - probe.dst) <= edgeDstThreshold) {
            minAngle = angle;
            minPoint = probe.point;
        } else {
            maxAngle = angle;
            maxPoint = probe.point;
        }
    }
    return {minPoint, maxPoint};
}

void FieldOfView::describeInputs(std::vector<unsigned char>& out) const {
    auto put = [&](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
    };
    const Vec3 pos = object().position();
    const Quat rot = object().rotation();
    const Mat4 world = object().localToWorldMatrix();
    const float place[7] = {pos.x, pos.y, pos.z, rot.x, rot.y, rot.z, rot.w};
    put(place, sizeof place);
    put(world.m, sizeof world.m);
    const float fields[4] = {viewRadius, viewAngle, meshResolution, edgeDstThreshold};
    put(fields, sizeof fields);
    put(&edgeResolveIterations, sizeof edgeResolveIterations);
    const void* mesh = viewMesh.get();
    put(&mesh, sizeof mesh);
    for (const RaisedSector& s : raisedSectors_) {
        const auto& p = *static_cast<const ParkourSightBlockers::Piece*>(s.piece);
        const float f[21] = {s.yaw,          s.halfWidth,       s.nearDst,
                             s.farDst,       s.topInBox.x,      s.topInBox.y,
                             s.topInBox.z,   p.bounds.min.x,    p.bounds.min.y,
                             p.bounds.min.z, p.bounds.max.x,    p.bounds.max.y,
                             p.bounds.max.z, p.centre.x,        p.centre.y,
                             p.centre.z,     p.half.x,          p.half.y,
                             p.half.z,       p.box ? 1.f : 0.f, 0};
        put(f, sizeof f);
        const float q[4] = {p.toLocal.x, p.toLocal.y, p.toLocal.z, p.toLocal.w};
        put(q, sizeof q);
        const void* c = p.collider.get();
        put(&c, sizeof c);
    }
}

void FieldOfView::DrawFieldOfView() {
    if (!viewMesh) return;
    stale_ = false;
    int stepCount = int(std::nearbyint(viewAngle * meshResolution));
    float stepAngle = viewAngle / float(stepCount);
    std::vector<Vec3>& points = points_;
    points.clear();
    auto keep = [&](Vec3 p) {
        if (lengthSquared(p) >= 1e-10f) points.push_back(p);
    };
    ViewCastInfo previous(false, Vec3(), 0, 0);
    float yaw = object().eulerAngles().y;
    // The placement holds still while the fan is built: read it once, not once per ray.
    drawOrigin_ = object().position();
    findRaisedSectors(drawOrigin_);
    // A ray of the fan turns at most half the view angle from the middle (a degree spare for
    // rounding): the pieces no ray can turn toward are left out of every ray's tests.
    facingSectors_.clear();
    for (const RaisedSector& s : raisedSectors_)
        if (!(std::fabs(deltaAngle(s.yaw, yaw)) > viewAngle * 0.5f + s.halfWidth + 1.f))
            facingSectors_.push_back(s);
    // Every ray of this rebuild (the fan, the edge probes, the raised-piece rays) stays within
    // the bounds of the cone's slice of its circle and between the two heights: one box query
    // finds what they can hit.
    if (!fan_) fan_ = std::make_unique<RayFan>();
    fan_->gatherAround(scene().system<PhysicsWorld>(), drawOrigin_, viewRadius + 0.01f,
                       drawOrigin_.y + kSightLow - 0.01f, drawOrigin_.y + kSightHigh + 0.01f,
                       kConeObstacleMask, yaw - viewAngle * 0.5f, yaw + viewAngle * 0.5f);
    // The fan's answers are a function of its candidates and of the rays, which come from the
    // placement, the fields and the raised pieces: with all of them as they were for the last
    // mesh, and no ray of it sent elsewhere, the mesh is already what this rebuild would give.
    inputs_.clear();
    describeInputs(inputs_);
    fan_->describe(inputs_);
    if (builtFromFan_ && inputs_ == builtFrom_) {
        fan_->clear();
        return;
    }
    drawing_ = true;
    for (int i = 0; i <= stepCount; ++i) {
        ViewCastInfo ray = ViewCast(yaw - viewAngle * 0.5f + stepAngle * float(i));
        if (i > 0 &&
            (previous.hit != ray.hit ||
             (previous.hit && ray.hit && std::fabs(previous.dst - ray.dst) > edgeDstThreshold))) {
            EdgeInfo edge = FindEdge(previous, ray);
            keep(edge.pointA);
            keep(edge.pointB);
        }
        points.push_back(ray.point);
        previous = ray;
    }

    drawing_ = false;
    builtFromFan_ = fan_->worldRays() == 0;
    builtFrom_.swap(inputs_);
    fan_->clear();

    Mesh& m = *viewMesh;
    m.clear();
    m.vertices.resize(points.size() + 1);
    m.vertices[0] = Vec3();
    Mat4 toLocal = object().localToWorldMatrix().inverse();
    for (size_t j = 0; j < points.size(); ++j)
        m.vertices[j + 1] = toLocal.transformPoint(points[j]);
    if (points.size() >= 2) {
        m.indices.resize(3 * (points.size() - 1));
        for (size_t j = 0; j + 1 < points.size(); ++j) {
            m.indices[3 * j] = 0;
            m.indices[3 * j + 1] = uint32_t(j + 1);
            m.indices[3 * j + 2] = uint32_t(j + 2);
        }
    }
    // Nothing draws the fan lit: its normals are worked out only if something reads them.
    m.recalculateNormalsOnRead();
}

}  // namespace kr
