/*
 * Handles what happens to the hero during a run. Trigger contacts start kicks and parkour moves,
 * while bullets and blasts end the run, noting the cause before GameManager is told. The
 * animator's flags and triggers carry the visible state, and the routines slow the scene's clock
 * and bring it back. onCreate stores the starting pose and colour that ResetPlayer restores for a
 * retry, and ChangeTrailColor sets the colour that later effect copies take.
 */
#include "player/PlayerManager.h"

#include "common/game_services.h"
#include "core/random.h"
#include "core/settings_keys.h"
#include "core/wiring.h"
#include "enemies/EnemyManager.h"
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/engine.h"
#include "level/ChangeChildrenColor.h"
#include "level/GameManager.h"

namespace kr {

namespace {

constexpr Color kDeadGrey{0.5283f, 0.5283f, 0.5283f, 1};

// Matches anywhere in the text and minds case, so a piece named BoxFlip2 counts as Flip but one
// named boxflip does not.
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// A copy keeps its own height and takes the hero's x and z.
void moveToXZ(SceneObject& copy, Vec3 at) {
    Vec3 p = copy.position();
    copy.setPosition({at.x, p.y, at.z});
}

}  // namespace

GameManager* PlayerManager::gameManager() const {
    return scene().mainCameraComponent<GameManager>();
}

// Running is recognised by the animator's state name alone, so renaming that state would stop
// kicks, parkour moves and the walking sound.
bool PlayerManager::running() const {
    return animator && animator->currentStateName() == "mixamo_com";
}

void PlayerManager::onCreate() {
    WalkAudio = object().getComponent<AudioSource>();
    currentLevel = storedLevel(engine(), 0);
    if (auto* model = object().child(0)) animator = model->getComponent<Animator>();
    initialPosition = object().position();
    initialRotation = object().eulerAngles();
    // Taken before a death can tint the body.
    if (KR_WIRED(skinnedMeshRenderer) && skinnedMeshRenderer->bodyMaterial)
        initialBodyColor = skinnedMeshRenderer->bodyMaterial->color;
}

void PlayerManager::onFrame() {
    if (isDead && KR_WIRED(skinnedMeshRenderer)) {
        Material& m = skinnedMeshRenderer->material();
        // Closes a share of the remaining gap each frame, 5 percent at 0.02 s, so the fade starts
        // fast and slows as it nears grey.
        m.color = lerp(m.color, kDeadGrey, time().frameTime() * 2.5f);
    }
    if (WalkAudio) WalkAudio->volume = running() ? 0.111f : 0.f;
}

void PlayerManager::onTriggerBegin(Collider& otherCollider) {
    SceneObject& other = otherCollider.object();
    // Not while the run is already fading into a move: the trigger would wait out that move and
    // play a second kick at nothing.
    if (contains(other.tag, "Enemy") && running() && !animator->inTransition()) {
        animator->setTrigger("isKick");
        // The routine gets a ref, not the object itself, because the enemy may be gone by the time
        // it resumes.
        startRoutine(SlowMo(other.ref()));
        return;
    }
    if (contains(other.tag, "Parkour") && running()) {
        playHaptic(engine(), HapticKind::MediumImpact);
        if (auto* gm = gameManager()) gm->AwesomeMovement();
        parkourMove(other);
    }
}

// Uses animator without a check, so call it only when running() holds, which requires one. A piece
// whose name has neither Flip nor Slide gets just the blast.
void PlayerManager::parkourMove(SceneObject& piece) {
    moveToXZ(spawnCircleBlast(), object().position());
    Random& random = gameRandom(engine());
    if (contains(piece.name, "Flip")) {
        // Style is set ahead of the trigger, so it is in place when the move starts. Level 10
        // still gets style 0; from 11 on it is drawn at random.
        animator->setInteger("Style", currentLevel > 10 ? random.range(0, 2) : 0);
        animator->setTrigger("isFlip");
        PerformedJump();
    }
    if (contains(piece.name, "Slide")) {
        animator->setInteger("Style", currentLevel > 20 ? random.range(0, 2) : 0);
        animator->setTrigger("isSlide");
        PerformedJump();
    }
}

void PlayerManager::onContactBegin(const Contact& contact) {
    if (!contact.other || !contains(contact.other->name, "Bullet")) return;
    GameManager* gm = gameManager();
    if (!gm || gm->hasGameFinished) return;
    // Comes before PlayerKilled, because noteDeath records nothing once hasGameFinished is set.
    noteDeath(DeathCause::Shot, contact.other);
    gm->PlayerKilled();
    playHaptic(engine(), HapticKind::MediumImpact);
    if (animator) animator->setBool("isDead", true);
    isDead = true;
    if (PlayerDeathSkullShow) moveToXZ(scene().spawn(PlayerDeathSkullShow), object().position());
}

void PlayerManager::PlayerInBlastRadius(SceneObject& blastObj) {
    startRoutine(SadaSlowMo());
    playHaptic(engine(), HapticKind::MediumImpact);
    object().setRotation(lookRotation(normalize(blastObj.position() - object().position())));
    if (auto* gm = gameManager()) {
        noteDeath(DeathCause::BlownUp, &blastObj);
        gm->PlayerKilled();
    }
    if (animator) animator->setBool("isDead", true);
}

// Does nothing after the game has finished, so a late hit cannot replace the recorded cause.
// killer_ begins as the object that struck; for a shot it becomes the enemy whose AllBullets holds
// that bullet, or stays the bullet if no enemy lists it.
void PlayerManager::noteDeath(DeathCause cause, SceneObject* by) {
    GameManager* gm = gameManager();
    if (!gm || gm->hasGameFinished) return;
    deathCause_ = cause;
    killer_ = by ? by->ref() : ObjectRef{};
    if (cause != DeathCause::Shot || !by) return;
    // A bullet is gone a moment later; the enemy that fired it is what the player looks for.
    for (SceneObject* e : gm->allEnemies())
        if (auto* em = e ? e->getComponent<EnemyManager>() : nullptr)
            for (const ObjectRef& b : em->AllBullets)
                if (b.get() == by) {
                    killer_ = e->ref();
                    return;
                }
}

void PlayerManager::PlayerWon() {
    if (animator) animator->setBool("hasWon", true);
}

// The copies are coloured inside the build that spawns them, before their hooks start the
// effect, so their first frame already shows the theme.
void PlayerManager::PerformedJump() {
    // The splash is optional: without a template the move simply plays without it.
    if (!JumpSplash) return;
    scene().build([&] {
        SceneObject& splash = scene().spawn(JumpSplash, object().position(), Quat::identity());
        if (hasEffectColor_)
            if (auto* tint = splash.getComponentInChildren<ChangeChildrenColor>())
                tint->ChangeColor(effectColor_);
    });
}

SceneObject& PlayerManager::spawnCircleBlast() {
    // Relies on build running the lambda before it returns, since copy is dereferenced right
    // afterwards.
    SceneObject* copy = nullptr;
    scene().build([&] {
        copy = &scene().spawn(CircleBlast);
        if (hasEffectColor_)
            if (auto* sprite = copy->getComponentInChildren<SpriteRenderer>(true))
                sprite->color = effectColor_;
    });
    return *copy;
}

void PlayerManager::ResetPlayer() {
    object().setPosition(initialPosition);
    object().setEulerAngles(initialRotation);
    // A retry starts at rest: a push the body took after the death must not launch the new try.
    if (auto* body = object().getComponent<Rigidbody>()) {
        body->setVelocity({});
        body->setAngularVelocity({});
    }
    if (animator) {
        animator->setBool("hasWon", false);
        animator->setBool("isDead", false);
        animator->setBool("isRunning", false);
    }
    // Cleared after the hero has moved back; otherwise the trails would keep points from the last
    // try and streak across the level.
    for (auto& t : trailObjects)
        if (auto* o = t.get())
            if (auto* trail = o->getComponent<TrailRenderer>()) trail->clear();
    // While this is set onFrame keeps fading the body, so it has to be cleared for the restored
    // colour to last.
    isDead = false;
    if (KR_WIRED(skinnedMeshRenderer)) skinnedMeshRenderer->material().color = initialBodyColor;
    deathCause_ = DeathCause::None;
    killer_ = {};
}

void PlayerManager::ChangeTrailColor(Color color1, Color color2) {
    for (auto& t : trailObjects)
        if (auto* o = t.get())
            if (auto* trail = o->getComponent<TrailRenderer>())
                trail->colorGradient = Gradient::twoKeys(color1, color1, 1, 0);
    // The effect templates are factories: their copies take the colour when spawned.
    effectColor_ = color2;
    // Until this is set, spawned copies keep the colours of their templates.
    hasEffectColor_ = true;
}

// Drops the clock to 15 percent of normal speed and raises it a little each frame. The physics
// step shrinks in proportion, 0.15 * 0.02 = 0.003 at first, so slowed motion is still simulated in
// fine steps.
Routine PlayerManager::rampTimeScale() {
    float r = 0.15f;
    for (;;) {
        time().timeScale = r;
        time().physicsStep = time().timeScale * 0.02f;
        // r seldom lands on 1 exactly, and an overshoot such as 1.03 would leave the game running
        // fast, so the normal values are written outright.
        if (r >= 1) {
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
    // Looked up only after the wait: if the target has gone, the hero keeps his heading and the
    // slow motion still plays.
    if (auto* t = target.get())
        object().setRotation(lookRotation(normalize(t->position() - object().position())));
    co_await rampTimeScale();
}

Routine PlayerManager::SadaSlowMo() { co_await rampTimeScale(); }

}  // namespace kr
