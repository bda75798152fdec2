#pragma once
// Remembers an object's local pose at creation and puts it back on request (the parts of an
// enemy's body after a ragdoll death).
#include "core/math.h"
#include "engine/scene/component.h"

namespace kr {

class BasePosRotHolder : public Component {
  public:
    void onCreate() override;
    void ResetObject();

  private:
    Vec3 initialPosition;
    Vec3 intialRotation;
};

}  // namespace kr
