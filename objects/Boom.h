#pragma once
// One-shot hit effect: grows from nothing to twice its size while fading out, then ends itself.
#include "core/color.h"
#include "engine/scene/component.h"

namespace kr {

class Boom : public Component {
  public:
    Color color = Color::white();

    void onCreate() override;

  private:
    Routine Grow();
};

}  // namespace kr
