#pragma once
// Enemy templates: the root (tag "Enemy", two capsule colliders, rigid body, navigation agent,
// EnemyManager, FieldOfView) with the animated model as child 0, the ragdoll, the view cone,
// the marks, both guns and the base objects a reset puts back.
#include <vector>

#include "engine/scene/template.h"

namespace kr {

// A grunt and a heavier, slower scout with a longer sight.
std::vector<Template> enemyTemplates();

// Sight of the enemies, shared with tools that draw it.
constexpr float kEnemyViewRadius = 5.5f;
constexpr float kEnemyViewAngle = 70.f;

}  // namespace kr
