#pragma once
// The shop's turntable: the display hero turns in its victory pose at ten times its scale.
#include "engine/scene/component.h"

namespace kr {

class Animator;
class SceneObject;

class AutoRotate : public Component {
  public:
    float speed = 30;                // degrees per second
    SceneObject* Cofetti = nullptr;  // restarted on every skin change

    void onActivate() override;
    void onFrame() override;
    void DressChange();

  private:
    Animator* animator = nullptr;  // child 0's, taken on activation
};

}  // namespace kr
