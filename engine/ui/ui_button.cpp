#include "engine/ui/ui_button.h"

namespace kr {

bool UIButton::press() {
    if (!clickable()) return false;
    // Copied so a handler that replaces onClick (or destroys this button) stays safe.
    auto handler = onClick;
    if (handler) handler();
    return true;
}

}  // namespace kr
