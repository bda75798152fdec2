#pragma once
// The sound switch of the settings panel; the choice persists as "Volume".
#include "engine/scene/component.h"

namespace kr {

class SceneObject;

class Volume : public Component {
  public:
    SceneObject* DisableObject = nullptr;  // the off mark, active while sound is off

    void onCreate() override;
    void Switch();
};

}  // namespace kr
