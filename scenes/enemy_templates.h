#pragma once
// Enemy templates: the root (tag "Enemy", two capsule colliders, rigid body, navigation agent,
// EnemyManager, FieldOfView) with the animated model as child 0, the ragdoll, the view cone,
// the marks, both guns and the base objects a reset puts back, and the kick volume.
#include <vector>

#include "core/math.h"
#include "engine/scene/template.h"

namespace kr {

class Scene;
class SceneObject;

// The kick volume: a trigger around the enemy (tag "EnemyKick") on a layer that meets only the
// hero's, so the hero's capsule entering it is the kick and nothing else notices it.
// Its radius: the hero kicks with its capsule (radius 0.3) about 1.3 from the enemy's axis.
constexpr float kKickVolumeRadius = 1.0f;
// Adds the kick volume as a child of `enemy`, its origin at the enemy's feet (so the kick turns
// the hero level towards it), `height` tall.
SceneObject& addKickVolume(Scene& scene, SceneObject& enemy, float height);

// A grunt and a heavier, slower scout with a longer sight.
std::vector<Template> enemyTemplates();

// Tips a fallen enemy's ragdoll over away from the hero (`away`, along the ground) instead of
// leaving it flat at once; false when the enemy shows no ragdoll.
bool knockBackFallen(SceneObject& enemy, Vec3 away);
// The enemy shows its ragdoll and it has not been knocked back since it showed.
bool fallenUnthrown(SceneObject& enemy);
// How far the shown ragdoll has tipped over: 0 standing (or none shown), 1 lying.
float fallenTipped(SceneObject& enemy);

// Sight of the enemies, shared with tools that draw it.
constexpr float kEnemyViewRadius = 5.5f;
constexpr float kEnemyViewAngle = 70.f;

}  // namespace kr
