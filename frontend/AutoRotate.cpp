/*
 * Spins the object it sits on and puts its first child in the winning pose. Activation switches
 * off the player components and sets the animation once; after that each frame only rescales and
 * turns the object, while DressChange is called from outside.
 */
#include "frontend/AutoRotate.h"

#include "core/wiring.h"
#include "engine/animation/animator.h"
#include "engine/scene/engine.h"
#include "player/PlayerManager.h"
#include "player/PlayerMovement.h"

namespace kr {

void AutoRotate::onActivate() {
    // The display model neither fights nor steers.
    if (auto* pm = object().getComponent<PlayerManager>()) pm->setEnabled(false);
    if (auto* mv = object().getComponent<PlayerMovement>()) mv->setEnabled(false);
    SceneObject* model = object().child(0);
    animator = model ? model->getComponent<Animator>() : nullptr;
    if (animator) animator->setBool("hasWon", true);
}

void AutoRotate::onFrame() {
    // Written again each frame, so a scale set elsewhere does not last.
    object().setLocalScale(Vec3{10, 10, 10});
    // Scaled by frame time: at speed 30, a frame of 0.1 s turns it 3 degrees.
    object().rotate(Vec3{0, speed * time().frameTime(), 0});
}

void AutoRotate::DressChange() {
    if (!KR_WIRED(Cofetti)) return;
    // Off first, because switching on an object that is already active would restart nothing.
    Cofetti->setActive(false);
    Cofetti->setActive(true);
}

}  // namespace kr
