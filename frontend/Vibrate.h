#pragma once
// The vibration switch of the settings panel; the choice persists as "Vibrate".
#include "engine/scene/component.h"

namespace kr {

class SceneObject;

class Vibrate : public Component {
  public:
    SceneObject* DisableObject = nullptr;  // the off mark, active while haptics are off

    void onCreate() override;
    void Switch();
};

}  // namespace kr
