/*
 * Runs an enemy through frame and physics hooks plus two routines, steered by a few shared flags.
 * Activate starts the roaming and shooting routines; PlayerFound sets foundPlayerCanAttack, which
 * ends the roaming and lets onPhysicsStep choose between chasing the hero and turning to face him.
 * Bullets come from Shoot, reached from the sight search through NearPlayer or from an animation
 * event. die sets isDead, which ends the routines at their next check, and ResetPlayer brings the
 * enemy back. Initialise must run before ResetPlayer, which restores the pose saved there.
 */
#include "enemies/EnemyManager.h"

#include <string>

#include "common/game_services.h"
#include "core/random.h"
#include "core/settings_keys.h"
#include "core/wiring.h"
#include "enemies/Bullet.h"
#include "enemies/FieldOfView.h"
#include "engine/animation/animator.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "objects/BasePosRotHolder.h"

namespace kr {

namespace {

constexpr Color kDeadGrey{0.5283f, 0.5283f, 0.5283f, 1.f};

// Substring match: a tag such as "PlayerLeg" counts as "Player". A null object matches nothing.
bool tagHas(const SceneObject* o, const char* part) {
    return o && o->tag.find(part) != std::string::npos;
}

void show(SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

SceneObject* EnemyManager::hero() const { return gameManager ? gameManager->Player : nullptr; }

void EnemyManager::setAnimBool(const char* name, bool value) {
    if (animator) animator->setBool(name, value);
}

// A falling body of 60 that the hero's steps carry it into would throw the hero (mass 1) off
// the floors, out of the level for good: the dead body and the hero pass through each other.
void EnemyManager::bodyMeetsHero(bool meets) {
    // Pairs each of the enemy's colliders with the one collider looked up on the hero; without a
    // hero nothing changes.
    SceneObject* h = hero();
    auto* mine = h ? h->getComponent<Collider>() : nullptr;
    if (!mine) return;
    for (auto* c : object().getComponents<Collider>())
        scene().system<PhysicsWorld>().ignoreCollision(*c, *mine, !meets);
}

void EnemyManager::onCreate() {
    AllBullets.clear();
    gameManager = scene().mainCameraComponent<GameManager>();
    // The demo enemy is registered by the level flow itself.
    if (gameManager && storedLevel(engine(), 0) > 0) gameManager->EnemyAdded(&object());
    if (SceneObject* model = object().child(0)) animator = model->getComponent<Animator>();
    // Kept because death fades the material to grey; ResetPlayer puts this colour back.
    if (KR_WIRED(skinnedMeshRenderer) && skinnedMeshRenderer->bodyMaterial)
        initialBodyColor = skinnedMeshRenderer->bodyMaterial->color;
    agent = object().getComponent<NavAgent>();
}

void EnemyManager::Initialise() {
    initialPosition = object().position();
    initialRotation = object().eulerAngles();
    // EnemyType doubles as the gun index: type 1 shows Guns[1] and hides the others, and a type
    // past the end hides them all.
    for (size_t i = 0; i < Guns.size(); ++i) show(Guns[i], int(i) == EnemyType);
}

void EnemyManager::Activate() {
    setEnabled(true);
    if (agent) agent->angularSpeed = 360;
    // At stored level 0 the enemy is enabled and its view shown, but it neither roams nor starts
    // the shooting routine.
    if (storedLevel(engine(), 0) >= 1) {
        if (agent) agent->setEnabled(true);
        startRoutine(MakePlayerRoam());
        startRoutine(WaitAndShoot());
    }
    show(viewObject, true);
}

void EnemyManager::InActivate() {
    setEnabled(false);
    if (agent) agent->setEnabled(false);
    show(viewObject, false);
}

Routine EnemyManager::MakePlayerRoam() {
    Random& random = gameRandom(engine());
    // Tested again after each wait, so a roamer that wakes after the hero was found ends without
    // picking a new destination.
    while (!foundPlayerCanAttack && !isDead) {
        if (FloorObject && agent) {
            const float dx = random.range(-3.1f, 3.1f);  // x first, then z
            const float dz = random.range(-4.1f, 4.1f);
            agent->setDestination(FloorObject->position() + Vec3::right() * dx +
                                  Vec3::forward() * dz + Vec3::up() * 0.54f);
        }
        setAnimBool("isRunning", true);
        co_await wait(random.range(1.f, 5.f));
    }
}

void EnemyManager::onFrame() {
    if (isDead) {
        if (KR_WIRED(skinnedMeshRenderer)) {
            Color& c = skinnedMeshRenderer->material().color;
            // Covers a share of the remaining gap: a frame of 0.02 s closes 5% of it. The clamp
            // keeps a frame longer than 0.4 s from overshooting the grey.
            c = lerp(c, kDeadGrey, clamp01(time().frameTime() * 2.5f));
        }
        // A body fallen far out of the level is held still; its body is looked up only then.
        if (object().position().y < -500)
            if (auto* rb = object().getComponent<Rigidbody>();
                rb && rb->constraints != constraints::kFreezeAll)
                rb->setConstraints(constraints::kFreezeAll);
        return;
    }
    // Until the hero is found the run animation follows the agent's path; afterwards onPhysicsStep
    // sets it.
    if (!foundPlayerCanAttack && agent) setAnimBool("isRunning", agent->hasPath());
}

void EnemyManager::onPhysicsStep() {
    if (isDead || !foundPlayerCanAttack) return;
    SceneObject* h = hero();
    if (!h) return;
    const bool blocked = parkourBetween(*h);
    const bool agentOn = agent && agent->enabled();
    if (blocked) {
        // shouldRun still holds the last step's answer here, so the agent is released only on the
        // step where the way becomes blocked. It must be tested before it is updated.
        if (!shouldRun && agentOn) agent->setStopped(false);
        shouldRun = true;
        setAnimBool("isRunning", true);
        // Set again on every blocked step, so the chase follows a moving hero.
        if (agentOn) agent->setDestination(h->position());
    } else {
        if (shouldRun && agentOn) agent->setStopped(true);
        RotateTowards(h->position());
        shouldRun = false;
        setAnimBool("isRunning", false);
    }
}

bool EnemyManager::parkourBetween(const SceneObject& h) {
    const int parkour = layers::nameToLayer("Parkour");
    // A negative index means the layer is unknown and cannot be made into a mask, so nothing
    // counts as blocking.
    if (parkour < 0) return false;
    // Between the two bodies at the sight heights, not along the floor between the feet: a
    // raised slide bar stands in the way as a low flip box does.
    PhysicsWorld& physics = scene().system<PhysicsWorld>();
    RaycastHit hit;
    for (float lift : {FieldOfView::kSightLow, FieldOfView::kSightHigh}) {
        const Vec3 up{0, lift, 0};
        if (physics.linecast(object().position() + up, h.position() + up, &hit, layerBit(parkour)))
            return true;
    }
    return false;
}

void EnemyManager::RotateTowards(Vec3 target) {
    const Vec3 dir = normalize(target - object().position());
    // The frame time is the share of the remaining turn: 0.02 s covers 2% of it, so the turn slows
    // as it nears the target.
    object().setRotation(slerp(object().rotation(), lookRotation(dir), time().frameTime()));
}

void EnemyManager::PlayerFound() {
    // Both sight and Shoot call this repeatedly; only the first call may cancel the path, or a
    // later one would break off a chase.
    if (foundPlayerCanAttack) return;
    if (agent) {
        // Its own position as destination ends the roaming walk; onPhysicsStep sets a new one if
        // parkour blocks the way.
        agent->setDestination(object().position());
        agent->angularSpeed = 60;
    }
    foundPlayerCanAttack = true;
    show(PlayerFoundMark, true);
}

void EnemyManager::NearPlayer() {
    // Shoot tests neither death nor the end of the game, so the sight search has to come through
    // here.
    if (!isDead && gameManager && !gameManager->hasGameFinished) Shoot();
}

// Spawns no bullet itself: it sets the shooting animation, and the bullet comes when an animation
// event calls Shoot.
Routine EnemyManager::WaitAndShoot() {
    Random& random = gameRandom(engine());
    co_await wait(1.f);
    while (!isDead && gameManager && !gameManager->hasGameFinished) {
        if (SceneObject* h = hero()) {
            const float targetYaw = toEuler(lookRotation(h->position() - object().position())).y;
            // An angry enemy is left out because the sight search is then already firing through
            // NearPlayer.
            const float yaw = object().eulerAngles().y;
            // Signed on purpose: the hero anywhere to the left passes as well.
            if (!shouldRun && deltaAngle(yaw, targetYaw) < 10.f && !angryEnemy &&
                foundPlayerCanAttack)
                setAnimBool("isShooting", true);
        }
        co_await wait(EnemyType == 0 ? random.range(0.f, 2.5f) : random.range(1.5f, 3.5f));
    }
}

void EnemyManager::Shoot() {
    // Firing also alerts the enemy, even when no bullet template is found below.
    PlayerFound();
    if (EnemyType != 0 && EnemyType != 1) return;
    if (size_t(EnemyType) >= Bullet.size() || !Bullet[size_t(EnemyType)]) return;
    SceneObject& copy = scene().spawn(Bullet[size_t(EnemyType)]);
    // The member vector Bullet hides the class name here, hence the qualified name.
    auto* b = copy.getComponent<kr::Bullet>();
    if (b) {
        b->EnemyType = EnemyType;
        b->Player = hero();
    }
    // Parented for a moment so that SpawnDifference counts in the enemy's own frame, then detached
    // so the bullet no longer moves with the enemy.
    copy.setParent(&object(), false);
    copy.setLocalPosition(b ? b->SpawnDifference : Vec3{});
    copy.setEulerAngles(object().eulerAngles());
    copy.setParent(nullptr, true);
    // Comes after the placement, because the muzzle fire is spawned where the bullet stands.
    if (b) b->Initialise();
    // Held as a ref because a bullet destroys itself on contact; ResetPlayer skips those already
    // gone.
    AllBullets.push_back(copy.ref());
}

void EnemyManager::CompletelyDead() {
    show(RagDollBody, true);
    // Switched off so that the animation no longer drives the model once the ragdoll is shown.
    if (animator) animator->setEnabled(false);
}

void EnemyManager::EnemyState(bool isAngry) { angryEnemy = isAngry; }

void EnemyManager::onContactBegin(const Contact& contact) {
    // The isDead test keeps a second contact from counting the kill and dropping the coin again.
    if (!isDead && tagHas(contact.other, "Player")) die(contact);
}

void EnemyManager::die(const Contact& contact) {
    isDead = true;
    show(viewObject, false);
    show(KickVolume, false);
    for (auto* fov : object().getComponents<FieldOfView>()) fov->setEnabled(false);
    setAnimBool("isDead", true);
    if (agent) agent->setEnabled(false);
    auto capsules = object().getComponents<CapsuleCollider>();
    // Only the second capsule is switched off, and ResetPlayer switches the same one on. An enemy
    // with a single capsule keeps it.
    if (capsules.size() > 1) capsules[1]->setEnabled(false);
    auto* rb = object().getComponent<Rigidbody>();
    // ResetPlayer leaves the body frozen, so the constraints must go before the explosion force
    // can throw it.
    if (rb) rb->setConstraints(0);
    bodyMeetsHero(false);
    show(RagDollBody, true);
    if (animator) animator->setEnabled(false);

    Random& random = gameRandom(engine());
    // A contact may carry no points; the enemy's own position then stands in for the force and the
    // effects.
    const Vec3 point = contact.points.empty() ? object().position() : contact.points.front().point;
    if (rb) rb->addExplosionForce(random.range(150.f, 175.f), point, 2.f, 2.f, ForceMode::Impulse);
    if (gameManager) gameManager->EnemyKilled();
    playHaptic(engine());

    SceneObject* h = hero();
    const Vec3 heroPos = h ? h->position() : object().position();
    const Quat heroRot = h ? h->rotation() : Quat::identity();
    if (Blood) scene().spawn(Blood, point, lookRotation(heroPos - point));
    if (CartoonPunch) scene().spawn(CartoonPunch, point, lookRotation(normalize(point - heroPos)));
    if (Coin) scene().spawn(Coin).setPosition(object().position());
    if (RealBloodParent) scene().spawn(RealBloodParent, object().position(), heroRot);
    show(PlayerFoundMark, false);
    show(circularMark, false);
}

void EnemyManager::onContactStay(const Contact& contact) {
    if (isDead || !tagHas(contact.other, "Parkour")) return;
    // Pushed out of a parkour piece it walked into.
    const Vec3 p = object().position();
    // The offset has length one, so a frame of 0.02 s moves the body 0.02 units away from the
    // piece, and no frame moves it more than one.
    object().setPosition(
        lerp(p, p + normalize(p - contact.other->position()), clamp01(time().frameTime())));
}

void EnemyManager::ResetPlayer() {
    if (KR_WIRED(skinnedMeshRenderer)) skinnedMeshRenderer->material().color = initialBodyColor;
    setAnimBool("isDead", false);
    setAnimBool("isRunning", false);
    object().setPosition(initialPosition);
    object().setEulerAngles(initialRotation);
    for (SceneObject* o : BaseObjects)
        if (auto* holder = o ? o->getComponent<BasePosRotHolder>() : nullptr) holder->ResetObject();
    for (ObjectRef& b : AllBullets)
        if (SceneObject* o = b.get()) o->setActive(false);
    for (auto* fov : object().getComponents<FieldOfView>()) fov->setEnabled(true);
    if (auto* rb = object().getComponent<Rigidbody>()) {
        // Speed left over from the death throw is cleared before the body is frozen at its start
        // pose.
        rb->setVelocity({});
        rb->setAngularVelocity({});
        rb->setConstraints(constraints::kFreezeAll);
    }
    bodyMeetsHero(true);
    show(RagDollBody, false);
    show(KickVolume, true);
    auto capsules = object().getComponents<CapsuleCollider>();
    if (capsules.size() > 1) capsules[1]->setEnabled(true);
    if (animator) animator->setEnabled(true);
    isDead = false;
    if (agent) {
        agent->setEnabled(true);
        agent->angularSpeed = 360;
    }
    foundPlayerCanAttack = false;
    show(PlayerFoundMark, false);
    show(circularMark, true);
    // Leaves the enemy asleep, with its agent off and its view hidden, until Activate wakes it.
    InActivate();
}

}  // namespace kr
