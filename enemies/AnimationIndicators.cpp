#include "enemies/AnimationIndicators.h"

namespace kr {

void AnimationIndicators::onAnimationEvent(const std::string& function, const std::string& text) {
    if (function == "IndicationTrigger") IndicationTrigger(text);
}

void AnimationIndicators::IndicationTrigger(const std::string&) {}

}  // namespace kr
