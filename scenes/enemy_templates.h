#pragma once
// Enemy templates: the root (tag "Enemy", two capsule colliders, rigid body, navigation agent,
// EnemyManager, FieldOfView) with the animated model as child 0, the ragdoll, the view cone,
// the marks, both guns and the base objects a reset puts back, and the kick volume.
#include <vector>

#include "engine/scene/template.h"

namespace kr {

class Scene;
class SceneObject;

// The kick volume: a trigger around the enemy (tag "EnemyKick") on a layer that meets only the
// hero's, so the hero's capsule entering it is the kick and nothing else notices it.
constexpr int kKickVolumeLayer = 11;
// Its radius: the hero kicks with its capsule (radius 0.3) about 1.3 from the enemy's axis.
constexpr float kKickVolumeRadius = 1.0f;
// Adds the kick volume as a child of `enemy`, its origin at the enemy's feet (so the kick turns
// the hero level towards it), `height` tall.
SceneObject& addKickVolume(Scene& scene, SceneObject& enemy, float height);

// A grunt and a heavier, slower scout with a longer sight.
std::vector<Template> enemyTemplates();

// Sight of the enemies, shared with tools that draw it.
constexpr float kEnemyViewRadius = 5.5f;
constexpr float kEnemyViewAngle = 70.f;

}  // namespace kr
