#pragma once
// A filled shape in a colour: backgrounds, panels, icons and marks.
#include "core/color.h"
#include "engine/ui/ui_element.h"

namespace kr {

enum class ImageShape { Rect, RoundedRect, Circle, Ring, Star, Triangle, Check, Cross };

class UIImage : public UIElement {
  public:
    Color color = Color::white();
    ImageShape shape = ImageShape::Rect;
    // Takes presses so buttons behind a panel are not pressed through it; an image on a
    // button's object or under it passes the press to that button.
    bool blocksPointer = true;

    void setColor(Color c) { color = c; }
    UiKind kind() const override { return UiKind::Image; }
};

}  // namespace kr
