#include "enemies/Bullet.h"

#include "engine/scene/engine.h"

namespace kr {

void Bullet::onCreate() {}
void Bullet::Initialise() {}
void Bullet::onFirstFrame() {}

void Bullet::onFrame() {
    float dt = time().frameTime();
    if (EnemyType == 0) object().setPosition(object().position() + object().forward() * clamp01(dt * 2.5f));
}

void Bullet::onContactBegin(const Contact&) { DestroyObject(); }
void Bullet::onTriggerBegin(Collider&) {}

void Bullet::DestroyObject() {
    if (burst_) return;
    burst_ = true;
    object().destroy();
}

}  // namespace kr
