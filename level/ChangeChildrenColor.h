#pragma once
// Tints the particle systems of an effect's children with the theme colour, keeping each
// system's own alpha.
#include <vector>

#include "core/color.h"
#include "engine/scene/component.h"

namespace kr {

class ChangeChildrenColor : public Component {
  public:
    std::vector<SceneObject*> Childrens;
    void ChangeColor(Color color);
};

}  // namespace kr
