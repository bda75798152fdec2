#pragma once
// On a hero model: shows the costume objects of the worn skin ("CurrentCar").
#include <vector>

#include "engine/scene/component.h"

namespace kr {

class SceneObject;

class CustomizePlayer : public Component {
  public:
    // Set k holds the costume objects of skin k - 1.
    std::vector<SceneObject*> CustomizationsSet1, CustomizationsSet2, CustomizationsSet3,
        CustomizationsSet4, CustomizationsSet5, CustomizationsSet6, CustomizationsSet7,
        CustomizationsSet8;

    void onCreate() override;
    void ChangeSkin();
    std::vector<SceneObject*>* set(int skin);  // skin 0..7, else null
};

}  // namespace kr
