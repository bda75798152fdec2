#pragma once
// One skin card of the shop: buys its skin while locked, wears it once owned.
#include <cstdint>

#include "engine/scene/component.h"

namespace kr {

class SceneObject;
class UILabel;

class Cards : public Component {
  public:
    int32_t index = 0;                      // skin number 0..7
    SceneObject* SelectedObject = nullptr;  // shown while this skin is worn
    SceneObject* UnlockedObject = nullptr;  // shown while owned
    SceneObject* LockedObject = nullptr;    // shown while not owned
    UILabel* TextAmount = nullptr;          // the price label

    void onCreate() override;
    void ButtonPressed();
    void ClearSelection();
};

}  // namespace kr
