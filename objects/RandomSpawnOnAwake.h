#pragma once
// Shows one of several alternative children, picked at random when created.
#include <vector>

#include "engine/scene/component.h"

namespace kr {

class RandomSpawnOnAwake : public Component {
  public:
    std::vector<SceneObject*> Childrens;
    void onCreate() override;
};

}  // namespace kr
