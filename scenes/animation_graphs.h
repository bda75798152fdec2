#pragma once
// The animation graphs of the hero and of the enemy, with their procedural clips.
#include <memory>

namespace kr {

struct AnimGraph;

// Hero: "Idle", "mixamo_com" (running), "Flying Kick", "Flip" / "Side Flip" and "Slide" /
// "Knee Slide" (Style 0 / 1), "Death", "Win"; params isRunning, isKick, isFlip, isSlide, Style,
// isDead, hasWon.
std::shared_ptr<const AnimGraph> heroGraph();
// Enemy: "Idle", "Running", "Shooting" (event IndicationTrigger "EnemyShoot" on each shot),
// "Falling" (event "EnemyFallDown"); params isRunning, isDead, isShooting.
std::shared_ptr<const AnimGraph> enemyGraph();
// The enemy's ragdoll: a single looping state "Lying", the body at rest on its back.
std::shared_ptr<const AnimGraph> enemyRagdollGraph();

// Seconds of one shooting cycle of the enemy: one "EnemyShoot" event per cycle.
constexpr float kEnemyShootCycle = 0.9f;

}  // namespace kr
