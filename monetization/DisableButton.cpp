#include "monetization/DisableButton.h"

#include "engine/scene/object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"

namespace kr {

// Recolours what draws the button on its own object; it stays pressable.
void DisableButton::DisableObject() {
    if (auto* image = object().getComponent<UIImage>()) image->setColor(color);
    if (auto* button = object().getComponent<UIButton>()) button->setColor(color);
}

}  // namespace kr
