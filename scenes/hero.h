#pragma once
// The hero: the object named "Player" (tag "Player") with its collider, rigid body,
// PlayerManager, PlayerMovement, the animated figure as child 0, trails and footsteps.
#include <string>

#include "core/math.h"

namespace kr {

class Scene;
class SceneObject;

struct HeroSetup {
    Vec3 position{0, 0, 0};
    float yaw = 0;                                 // degrees
    SceneObject* parent = nullptr;
    std::string bodyMaterial = "playerMaterial";   // shared material name in the MaterialTable
    std::string trailMaterial = "playerTrail";
    bool active = true;                            // the level scene may create it inactive
};

// Builds the hero inside the caller's build (or its own). The returned object is the hero.
SceneObject& buildHero(Scene& scene, const HeroSetup& setup = {});

// Radius and height of the hero's capsule, for layouts that keep it clear of obstacles.
constexpr float kHeroRadius = 0.3f;
constexpr float kHeroHeight = 1.6f;

}  // namespace kr
