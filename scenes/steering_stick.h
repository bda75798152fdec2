#pragma once
// The steering control's picture: a ring that appears where the finger goes down and a knob
// that follows the finger. Steering itself reads the pointer on the hero; this only draws it.
namespace kr {

class Scene;
class SceneObject;

// Builds the ring and knob under `joyStick` (the object the level flow shows while a level
// runs). Object names (for tests): StickRing, StickKnob.
void addSteeringStick(Scene& scene, SceneObject& joyStick);

}  // namespace kr
