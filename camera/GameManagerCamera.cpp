// The follow camera: the rig eases after the hero, the camera turns towards it, the level
// timer runs; and the two show-off zooms along the view direction.
#include "core/math.h"
#include "core/wiring.h"
#include "engine/scene/object.h"
#include "engine/scene/time.h"
#include "level/GameManager.h"

namespace kr {

void GameManager::afterFrame() {
    const float dt = time().frameTime();
    if (KR_WIRED(Player)) {
        if (SceneObject* rig = object().parent()) {
            const Vec3 r = rig->position();
            rig->setPosition(r + (Player->position() - r) * clamp01(dt * 2.5f));
        }
        RotateTowards(*Player);
    }
    timeInGame += dt;
    NoticeUnsavedProgress();
}

void GameManager::RotateTowards(SceneObject& target) {
    const Vec3 dir = normalize(target.position() - object().position());
    const Quat q = lookRotation(dir, Vec3::up());
    object().setRotation(slerp(object().rotation(), q, clamp01(time().frameTime())));
}

void GameManager::AwesomeMovement() {
    if (!zoomAnimation) startRoutine(ShowOffZoomOut());
}

Routine GameManager::ShowOffZoomIn() { return ShowOffZoom(1.f); }
Routine GameManager::ShowOffZoomOut() { return ShowOffZoom(-1.f); }

Routine GameManager::ShowOffZoom(float sign) {
    zoomAnimation = true;
    float r = 0;
    Vec3 start = object().localPosition();
    co_await nextFrame();
    // Out along the view direction; the world direction is added to the local offset as is.
    for (;;) {
        const Vec3 f = object().forward();
        object().setLocalPosition(start +
                                  ((cameraIntialPosition + f * (sign * 2.f)) - start) * clamp01(r));
        r += 2.f * time().frameTime();
        if (r >= 1) break;
        co_await nextFrame();
    }
    r = 0;
    start = object().localPosition();
    co_await nextFrame();
    for (;;) {
        object().setLocalPosition(start + (cameraIntialPosition - start) * clamp01(r));
        r += 2.f * time().frameTime();
        if (r >= 1) break;
        co_await nextFrame();
    }
    zoomAnimation = false;
}

}  // namespace kr
