#pragma once
// Effect templates. Every copy ends itself (particles that finish, Boom, SpriteCircle, timers).
#include "engine/scene/template.h"

namespace kr {

Template bloodTemplate();        // enemy death splash at the contact point
Template realBloodTemplate();    // blood pool under a dead enemy
Template punchTemplate();        // cartoon punch star at the contact point
Template coinTemplate();         // coin popping up from a dead enemy
Template skullTemplate();        // skull over the hero killed by a bullet
Template blastTemplate();        // bomb explosion
Template jumpSplashTemplate();   // splash of a parkour move (carries ChangeChildrenColor)
Template circleBlastTemplate();  // flat ring at the hero's feet on a parkour move (SpriteCircle)
Template muzzleFlashTemplate();  // flash at the gun when a bullet leaves
Template hitEffectTemplate();    // bullet burst (Boom)
Template
bulletTrailTemplate();  // trail following a bullet (not named with "Bullet"), ends after it stops

}  // namespace kr
