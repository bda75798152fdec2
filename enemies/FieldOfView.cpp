#include "enemies/FieldOfView.h"

#include <cmath>

#include "engine/scene/engine.h"

namespace kr {

Vec3 FieldOfView::DirFromAngle(float angleInDegree, bool angleIsGlobal) const {
    if (!angleIsGlobal) angleInDegree += object().eulerAngles().y;
    float a = angleInDegree * 0.017453292f;
    return {std::sin(a), 0, std::cos(a)};
}

Routine FieldOfView::FindTargetWithDelay(float delay) {
    for (;;) {
        co_await wait(delay);
        FindVisibleTargets();
    }
}

void FieldOfView::FindVisibleTargets() {}
void FieldOfView::DrawFieldOfView() {}
ViewCastInfo FieldOfView::ViewCast(float globalAngle) {
    Vec3 dir = DirFromAngle(globalAngle, true);
    return {false, object().position() + dir * viewRadius, viewRadius, globalAngle};
}
EdgeInfo FieldOfView::FindEdge(ViewCastInfo, ViewCastInfo) { return {}; }
void FieldOfView::onActivate() {}
void FieldOfView::onFirstFrame() {}
void FieldOfView::onPhysicsStep() {}
void FieldOfView::afterFrame() {}
EnemyManager* FieldOfView::enemy() const { return nullptr; }
bool FieldOfView::clearSight(Vec3, Vec3, float) { return false; }

}  // namespace kr
