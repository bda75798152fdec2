#include "enemies/Bullet.h"

#include "common/game_services.h"
#include "core/random.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/engine.h"

namespace kr {

void Bullet::onCreate() {
    lerpSpeed = gameRandom(engine()).range(1.f, 5.f);
    if (TrailParticle) {
        SceneObject& trail = scene().spawn(TrailParticle, object().position(), object().rotation());
        trail.setActive(false);
        trailCopy_ = &trail;
    }
}

void Bullet::Initialise() {
    if (MuzzleFire) scene().spawn(MuzzleFire, object().position(), object().rotation());
}

void Bullet::onFirstFrame() {
    // The copy was made (and drew its first point) where the template stood; shown from there
    // it would streak in from that point to the muzzle, so it starts afresh at the bullet.
    if (auto* trail = trailCopy_.get()) {
        trail->setPosition(object().position());
        if (auto* t = trail->getComponentInChildren<TrailRenderer>(true)) t->clear();
        trail->setActive(true);
    }
}

void Bullet::onFrame() {
    float dt = time().frameTime();
    SceneObject& o = object();
    if (EnemyType == 0) {
        o.setPosition(o.position() + o.forward() * clamp01(dt * 2.5f));
    } else if (EnemyType == 1) {
        if (SceneObject* hero = Player.get()) {
            Vec3 p = o.position();
            Vec3 h = hero->position();
            Vec3 aim{h.x, p.y, h.z};
            o.setRotation(
                slerp(o.rotation(), lookRotation(normalize(aim - p)), clamp01(dt / lerpSpeed)));
        }
        o.setPosition(o.position() + o.forward() * clamp01(dt * 5.f));
    }
    if (auto* trail = trailCopy_.get()) trail->setPosition(o.position());
}

void Bullet::onContactBegin(const Contact&) { DestroyObject(); }

void Bullet::DestroyObject() {
    // One burst per bullet, even when two contacts arrive in the same step.
    if (burst_) return;
    burst_ = true;
    if (Boom) {
        SceneObject& boom = scene().spawn(Boom);
        boom.setPosition(object().position());
    }
    object().destroy();
}

}  // namespace kr
