#pragma once
// Turns the enemy model's animation events into calls on the enemy (fire, fall down).
#include <string>

#include "engine/scene/component.h"

namespace kr {

class AnimationIndicators : public Component {
  public:
    void IndicationTrigger(const std::string& indicatior);

    void onAnimationEvent(const std::string& function, const std::string& text) override;
};

}  // namespace kr
