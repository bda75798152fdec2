/*
 * Shows a message by restarting the popup object with new text. A null popup is ignored, and one
 * without a label still reappears.
 */
#include "frontend/notify_popup.h"

#include "engine/scene/object.h"
#include "engine/ui/ui_label.h"

namespace kr {

void notifyPopup(SceneObject* notification, const std::string& text) {
    if (!notification) return;
    notification->setActive(false);
    if (SceneObject* holder = notification->child(0))
        if (auto* label = holder->getComponent<UILabel>()) label->setText(text);
    notification->setActive(true);
}

}  // namespace kr
