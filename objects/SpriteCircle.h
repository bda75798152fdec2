#pragma once
// One-shot sprite ring: grows to its size while fading out each time it is shown, then ends itself.
#include "core/color.h"
#include "engine/scene/component.h"

namespace kr {

class SpriteCircle : public Component {
  private:
    Color color;

  public:
    void onActivate() override;

  private:
    Routine Grow();
};

}  // namespace kr
