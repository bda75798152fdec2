#pragma once
// The hero: the object named "Player" (tag "Player") with its collider, rigid body,
// PlayerManager, PlayerMovement, the animated figure as child 0, trails and footsteps. The kick
// range is the enemies' own kick volume, which the hero's capsule enters.
#include <string>

#include "core/math.h"

namespace kr {

class Scene;
class SceneObject;

// The hero's root stands at its feet, as the enemies' roots do, so the turns towards an
// enemy or a bomb stay level; its capsule rises kHeroHeight above the root.
constexpr float kHeroRadius = 0.3f;
constexpr float kHeroHeight = 1.6f;

struct HeroSetup {
    Vec3 position{0, 0, 0};  // where the feet (the root) stand
    float yaw = 0;           // degrees
    SceneObject* parent = nullptr;
    std::string bodyMaterial = "playerMaterial";  // shared material name in the MaterialTable
    bool active = true;                           // the level scene may create it inactive
};

// Builds the hero inside the caller's build (or its own). The returned object is the hero.
SceneObject& buildHero(Scene& scene, const HeroSetup& setup = {});

}  // namespace kr
