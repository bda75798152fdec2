#pragma once
// Keeps a gun model glued to a point of the animated body, after the frame's pose is known.
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace kr {

class GunManager : public Component {
  public:
    ObjectRef ActualGun;

    void afterFrame() override;
};

}  // namespace kr
