#pragma once
// The rate-us dialog's stars and confirm button; sits on the object that closes on a rating.
#include <cstdint>
#include <vector>

#include "engine/scene/component.h"

namespace kr {

class SceneObject;

class RateStarsScript : public Component {
  public:
    std::vector<SceneObject*> Stars;  // lit star images, first to fifth

    void ClickedStar(int32_t val);
    void ConfirmRating();
    int32_t SelectedRating() const { return selectedRating; }

  private:
    int32_t selectedRating = -1;  // kept when the dialog closes
};

}  // namespace kr
