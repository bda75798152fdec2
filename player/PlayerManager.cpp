#include "player/PlayerManager.h"

#include "engine/scene/engine.h"

namespace kr {

void PlayerManager::onCreate() {
    initialPosition = object().position();
    initialRotation = object().eulerAngles();
}

void PlayerManager::onFrame() {}
void PlayerManager::onTriggerBegin(Collider&) {}
void PlayerManager::onContactBegin(const Contact&) {}

void PlayerManager::ResetPlayer() {
    object().setPosition(initialPosition);
    object().setEulerAngles(initialRotation);
    isDead = false;
}

void PlayerManager::PerformedJump() {}
void PlayerManager::PlayerInBlastRadius(SceneObject&) {}
void PlayerManager::PlayerWon() {}

void PlayerManager::ChangeTrailColor(Color, Color color2) {
    effectColor_ = color2;
    hasEffectColor_ = true;
}

GameManager* PlayerManager::gameManager() const { return nullptr; }
void PlayerManager::parkourMove(SceneObject&) {}
SceneObject& PlayerManager::spawnCircleBlast() { return scene().spawn(CircleBlast); }

Routine PlayerManager::rampTimeScale() {
    float r = 0.15f;
    for (;;) {
        time().timeScale = r;
        time().physicsStep = time().timeScale * 0.02f;
        if (r >= 1) {
            r = 1;
            time().timeScale = 1;
            time().physicsStep = 1 * 0.02f;
            co_return;
        }
        r += time().frameTime() * 2.5f;
        co_await nextFrame();
    }
}

Routine PlayerManager::SlowMo(ObjectRef target) {
    co_await nextFrame();
    if (auto* t = target.get()) object().setRotation(lookRotation(normalize(t->position() - object().position())));
    co_await rampTimeScale();
}

Routine PlayerManager::SadaSlowMo() { co_await rampTimeScale(); }

}  // namespace kr
