#include "enemies/FieldOfView.h"

#include <cmath>
#include <vector>

#include "enemies/EnemyManager.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"

namespace kr {

EnemyManager* FieldOfView::enemy() const { return object().getComponent<EnemyManager>(); }

void FieldOfView::onActivate() {
    if (!canIndicateRangeEnemy) return;
    EnemyManager* e = enemy();
    float delay = e && e->EnemyType != 0 ? 1.0f : 0.25f;
    startRoutine(FindTargetWithDelay(delay));
}

void FieldOfView::onFirstFrame() {
    viewMesh = std::make_shared<Mesh>();
    viewMesh->name = "View Mesh";
    if (viewMeshFilter) viewMeshFilter->mesh = viewMesh;
    if (auto* gm = scene().mainCameraComponent<GameManager>()) playerTrans = gm->Player;
}

Routine FieldOfView::FindTargetWithDelay(float delay) {
    for (;;) {
        co_await wait(delay);
        FindVisibleTargets();
    }
}

bool FieldOfView::clearSight(Vec3 from, Vec3 dir, float dist) {
    RaycastHit hit;
    // Roots stand on the floor: a ray along its top would catch the seam where two floors
    // meet, so the ray runs a hair above it.
    from.y += kSightLift;
    return !scene().system<PhysicsWorld>().raycast(from, dir, dist, &hit, ~playerMask);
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

void FieldOfView::afterFrame() { DrawFieldOfView(); }

Vec3 FieldOfView::DirFromAngle(float angleInDegree, bool angleIsGlobal) const {
    if (!angleIsGlobal) angleInDegree += object().eulerAngles().y;
    float a = angleInDegree * 0.017453292f;
    return {std::sin(a), 0, std::cos(a)};
}

ViewCastInfo FieldOfView::ViewCast(float globalAngle) {
    Vec3 dir = DirFromAngle(globalAngle, true);
    Vec3 own = drawing_ ? drawOrigin_ : object().position();
    RaycastHit hit;
    if (scene().system<PhysicsWorld>().raycast(own, dir, viewRadius, &hit, kConeObstacleMask))
        return {true, hit.point, hit.distance, globalAngle};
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

void FieldOfView::DrawFieldOfView() {
    if (!viewMesh) return;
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
    drawing_ = true;
    for (int i = 0; i <= stepCount; ++i) {
        ViewCastInfo ray = ViewCast(yaw - viewAngle * 0.5f + stepAngle * float(i));
        if (i > 0 && (previous.hit != ray.hit ||
                      (previous.hit && ray.hit && std::fabs(previous.dst - ray.dst) > edgeDstThreshold))) {
            EdgeInfo edge = FindEdge(previous, ray);
            keep(edge.pointA);
            keep(edge.pointB);
        }
        points.push_back(ray.point);
        previous = ray;
    }

    drawing_ = false;

    Mesh& m = *viewMesh;
    m.clear();
    m.vertices.resize(points.size() + 1);
    m.vertices[0] = Vec3();
    Mat4 toLocal = object().localToWorldMatrix().inverse();
    for (size_t j = 0; j < points.size(); ++j) m.vertices[j + 1] = toLocal.transformPoint(points[j]);
    if (points.size() >= 2) {
        m.indices.resize(3 * (points.size() - 1));
        for (size_t j = 0; j + 1 < points.size(); ++j) {
            m.indices[3 * j] = 0;
            m.indices[3 * j + 1] = uint32_t(j + 1);
            m.indices[3 * j + 2] = uint32_t(j + 2);
        }
    }
    m.recalculateNormals();
}

}  // namespace kr
