#pragma once
// A per-scene facility (physics world, navigation, render tables) that the loop drives.

namespace kr {

class Scene;

class SceneSystem {
  public:
    explicit SceneSystem(Scene& scene) : scene_(scene) {}
    virtual ~SceneSystem() = default;
    // Right after the frame's input is read, before physics (UI presses go here).
    virtual void inputUpdate() {}
    // After the onPhysicsStep hooks of one physics step.
    virtual void physicsStep(float /*seconds*/) {}
    // After the onFrame hooks, with the scaled frame time.
    virtual void frameUpdate(float /*seconds*/) {}
    Scene& scene() const { return scene_; }

  private:
    Scene& scene_;
};

}  // namespace kr
