/*
 * Runs a bomb from the hero's bump to its blast. The trigger callbacks keep playerIn current, a
 * contact starts Countdown(), and that coroutine redraws the circle through setCircle() once a
 * frame before it spawns the blast and reads playerIn. isCountdownRunning blocks a second start
 * and tells ResetBomb() whether a routine must be stopped.
 */
#include "objects/bomb.h"

#include <cmath>

#include "engine/physics/collider.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "player/PlayerManager.h"

namespace kr {

namespace {

SpriteRenderer* spriteOf(SceneObject* o) { return o ? o->getComponent<SpriteRenderer>() : nullptr; }

}  // namespace

void bomb::onCreate() {
    SceneObject* circle = BombCircle.get();
    // Kept because setCircle() overwrites the sprite's colour; each pulse starts again from this
    // one.
    if (auto* sprite = spriteOf(circle)) initialColor = sprite->color;
    if (circle) {
        circle->setActive(false);
        circle->setLocalScale(Vec3::zero());
    }
}

void bomb::onTriggerBegin(Collider& other) {
    if (other.object().name == "Player") playerIn = true;
}

void bomb::onTriggerEnd(Collider& other) {
    if (other.object().name == "Player") playerIn = false;
}

void bomb::onContactBegin(const Contact& contact) {
    if (!contact.other || contact.other->name != "Player") return;
    // A bump during a countdown leaves the first countdown's timing alone.
    if (isCountdownRunning) return;
    countdownRoutine = startRoutine(Countdown());
    if (auto* circle = BombCircle.get()) circle->setActive(true);
}

void bomb::onContactStay(const Contact& contact) {
    if (!contact.other || contact.other->tag.find("Parkour") == std::string::npos) return;
    Vec3 d = normalize(object().position() - contact.other->position());
    // Pushes the bomb away at up to one unit per second, and by at most one unit a call after a
    // long frame.
    float step = std::fmin(time().frameTime(), 1.f);
    Vec3 p = object().position();
    object().setPosition({p.x + d.x * step, p.y, p.z + d.z * step});
}

void bomb::setCircle(float r, Color c) {
    SceneObject* circle = BombCircle.get();
    if (!circle) return;
    float k = clamp01(r);
    // Grows and fades together: r = 0.5 gives scale 0.75 and alpha 0.5. The alpha of c is ignored.
    circle->setLocalScale(Vec3(1.5f, 1.5f, 1.5f) * k);
    if (auto* sprite = spriteOf(circle)) sprite->color = Color(c.r, c.g, c.b, lerp(1.f, 0.f, k));
}

Routine bomb::Countdown() {
    isCountdownRunning = true;
    float r = 0;
    Color c(initialColor.r, initialColor.g, initialColor.b, 1);
    for (int k = 1; k <= 5; ++k) {
        do {
            // Pulse k fills k times as fast, so the five last about 1 + 1/2 + 1/3 + 1/4 + 1/5 =
            // 2.28 seconds.
            r += time().frameTime() * float(k);
            setCircle(r, c);
            co_await nextFrame();
        } while (r < 1);
        r = 0;
        c = Color(initialColor.r, initialColor.g, initialColor.b, 1);
    }
    if (Blast) {
        SceneObject& blast = scene().spawn(Blast);
        Vec3 p = blast.position();
        // Takes the bomb's x and z but keeps the height the blast was spawned with.
        blast.setPosition({object().position().x, p.y, object().position().z});
    }
    if (playerIn)
        if (auto* gm = scene().mainCameraComponent<GameManager>())
            if (gm->Player)
                if (auto* hero = gm->Player->getComponent<PlayerManager>())
                    hero->PlayerInBlastRadius(object());
    isCountdownRunning = false;
    object().setActive(false);
}

void bomb::ResetBomb() {
    object().setActive(true);
    if (auto* circle = BombCircle.get()) {
        circle->setActive(false);
        circle->setLocalScale(Vec3::zero());
    }
    playerIn = false;
    // A routine stopped midway never reaches its own clearing of the flag; left set, it would make
    // onContactBegin() refuse every later bump.
    if (isCountdownRunning) {
        stopRoutine(countdownRoutine);
        isCountdownRunning = false;
    }
}

}  // namespace kr
