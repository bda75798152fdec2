#pragma once
// Steering: a floating stick anchored where the finger touched down; passes through parkour.
#include "core/math.h"
#include "engine/scene/component.h"

namespace kr {

class Animator;
class GameManager;

class PlayerMovement : public Component {
  private:
    Vec2 startPosition;
    float currentSpeed = 5.f;
    bool isPressed = false;
    bool inTrigger = false;
    bool isInCollider = false;
    Animator* animator = nullptr;

  public:
    void onCreate() override;
    void onFrame() override;
    void onTriggerBegin(Collider& other) override;
    void onTriggerEnd(Collider& other) override;
    void onContactBegin(const Contact& contact) override;
    void onContactStay(const Contact& contact) override;
    void onContactEnd(const Contact& contact) override;

    // Read-only views for tests and tools.
    bool pressed() const { return isPressed; }
    bool passingThrough() const { return inTrigger; }
    bool blocked() const { return isInCollider; }
    float speed() const { return currentSpeed; }

  private:
    void forwardStep();
    // The part of `step` the hero can take: up to where its body meets a barrier or a tree,
    // then on along that wall.
    Vec3 wallClearance(Vec3 step);
    // Ignores (or restores) collisions between the piece's first collider and the hero's.
    void ignorePiece(SceneObject& piece, bool ignore);
};

}  // namespace kr
