#pragma once
// On each reward button: takes its paid-out colour once the bonus has been collected.
#include "core/color.h"
#include "engine/scene/component.h"

namespace kr {

class DisableButton : public Component {
  public:
    Color color;  // the button image's colour once the bonus is paid

    // The button stays enabled; a further press is answered by PlayRewardedVideo.
    void DisableObject();
};

}  // namespace kr
