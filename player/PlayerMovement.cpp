#include "player/PlayerMovement.h"

#include <cmath>
#include <string>

#include "common/game_services.h"
#include "engine/animation/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "player/PlayerManager.h"

namespace kr {

namespace {

bool isParkour(const SceneObject& o) { return o.tag.find("Parkour") != std::string::npos; }

}  // namespace

void PlayerMovement::onCreate() {
    if (auto* model = object().child(0)) animator = model->getComponent<Animator>();
}

void PlayerMovement::onFrame() {
    auto* gm = scene().mainCameraComponent<GameManager>();
    bool finished = gm && gm->hasGameFinished;
    // Not while the run already fades into a kick or a parkour move: a turn then would throw
    // the kick's aim at its enemy away.
    bool running = animator && animator->currentStateName() == "mixamo_com" &&
                   (!animator->inTransition() || animator->nextStateName() == "mixamo_com");
    if (!finished) {
        const Pointer& p = engine().pointer;
        // The pointer counts from the top of the screen; steering measures screen up as +y,
        // so that dragging up runs away from the camera.
        Vec2 at{p.position().x, engine().screenSize.y - p.position().y};
        if (p.pressed()) {
            isPressed = true;
            startPosition = at;
        } else if (p.released()) {
            isPressed = false;
        } else if (p.held() && isPressed && running) {
            if (distance(startPosition, at) > 0.25f) {
                float theta =
                    std::atan2(startPosition.y - at.y, startPosition.x - at.x) * kRadToDeg;
                object().setEulerAngles({0, 270 - theta, 0});
            }
        }
        if (animator) animator->setBool("isRunning", isPressed);
        if (isPressed || inTrigger) {
            forwardStep();
            return;
        }
    }
    if (animator && animator->currentStateName() == "Flying Kick") forwardStep();
}

void PlayerMovement::forwardStep() {
    if (isInCollider) return;
    Vec3 p = object().position();
    Vec3 step = object().forward() * currentSpeed * std::fmin(time().frameTime(), 1.f);
    object().setPosition(p + wallClearance(step));
}

namespace {

// How far the body (a circle of `radius` round `from`) can go along the unit `dir`, up to
// `len`, before it meets a wall; the wall's flat normal in `normal` when one is met.
float clearRun(PhysicsWorld& physics, Vec3 from, Vec3 dir, float len, float radius, uint32_t walls,
               Vec3* normal) {
    float allowed = len;
    for (float h : {0.3f, 0.7f}) {
        RaycastHit hit;
        // Far enough to find a wall met at a slant, where the body touches it well before the
        // centre line does.
        if (!physics.raycast(from + Vec3(0, h, 0), dir, len + 8 * radius, &hit, walls)) continue;
        Vec3 n{hit.normal.x, 0, hit.normal.z};
        if (lengthSquared(n) < 1e-8f) continue;
        n = normalize(n);
        const float facing = -dot(dir, n);  // cosine between the run and the wall's normal
        if (facing <= 1e-4f) continue;
        const float run = std::fmax(0.f, (hit.distance * facing - radius - 0.01f) / facing);
        if (run < allowed) {
            allowed = run;
            *normal = n;
        }
    }
    return allowed;
}

}  // namespace

Vec3 PlayerMovement::wallClearance(Vec3 step) {
    // Steps set the placement, and a body pushed into a thin barrier a little every frame would
    // come out on its far side: the step stops at barriers and trees, and the rest of it runs
    // on along the wall.
    uint32_t walls = 0;
    for (const char* name : {"Barrier", "Tree"})
        if (int l = layers::nameToLayer(name); l >= 0) walls |= layerBit(l);
    Vec3 flat{step.x, 0, step.z};
    float len = length(flat);
    auto* body = object().getComponent<CapsuleCollider>();
    if (!walls || len < 1e-6f || !body) return step;
    const float radius = body->scaledRadius();
    PhysicsWorld& physics = scene().system<PhysicsWorld>();
    const Vec3 dir = flat / len;
    Vec3 normal;
    const float first = clearRun(physics, object().position(), dir, len, radius, walls, &normal);
    Vec3 moved = dir * first;
    if (first < len) {
        // What is left of the step, without the part into the wall.
        Vec3 rest = dir * (len - first);
        rest = rest - normal * dot(rest, normal);
        const float restLen = length(rest);
        if (restLen > 1e-6f) {
            Vec3 corner;
            const Vec3 along = rest / restLen;
            moved = moved + along * clearRun(physics, object().position() + moved, along, restLen,
                                             radius, walls, &corner);
        }
    }
    return moved + Vec3(0, step.y, 0);
}

void PlayerMovement::ignorePiece(SceneObject& piece, bool ignore) {
    auto* theirs = piece.getComponent<Collider>();
    auto* mine = object().getComponent<Collider>();
    if (!theirs || !mine) return;
    scene().system<PhysicsWorld>().ignoreCollision(*theirs, *mine, ignore);
}

void PlayerMovement::onTriggerBegin(Collider& other) {
    SceneObject& piece = other.object();
    if (!isParkour(piece)) return;
    if (animator && animator->currentStateName() == "mixamo_com") {
        inTrigger = true;
        ignorePiece(piece, true);
    }
}

void PlayerMovement::onTriggerEnd(Collider& other) {
    SceneObject& piece = other.object();
    if (!isParkour(piece)) return;
    inTrigger = false;
    ignorePiece(piece, false);
}

void PlayerMovement::onContactBegin(const Contact& contact) {
    if (contact.other && isParkour(*contact.other)) isInCollider = true;
}

void PlayerMovement::onContactStay(const Contact& contact) {
    if (!contact.other || !isParkour(*contact.other)) return;
    Vec3 p = object().position();
    Vec3 away = normalize(p - contact.other->position());
    object().setPosition(p + away * std::fmin(time().frameTime(), 1.f));
}

void PlayerMovement::onContactEnd(const Contact& contact) {
    if (!contact.other || !isParkour(*contact.other)) return;
    SceneObject& piece = *contact.other;
    isInCollider = false;
    if (!animator || animator->currentStateName() != "mixamo_com") return;
    inTrigger = true;
    ignorePiece(piece, true);
    if (auto* gm = scene().mainCameraComponent<GameManager>()) gm->AwesomeMovement();
    playHaptic(engine(), HapticKind::Selection);
    if (auto* hero = object().getComponent<PlayerManager>()) hero->parkourMove(piece);
}

}  // namespace kr
