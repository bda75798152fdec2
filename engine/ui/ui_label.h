#pragma once
// A line (or lines) of text inside its rect.
#include <string>

#include "core/color.h"
#include "engine/ui/ui_element.h"

namespace kr {

enum class TextAlign { Left, Center, Right };

class UILabel : public UIElement {
  public:
    std::string text;
    Color color = Color::white();
    // Glyph height in reference pixels.
    float fontSize = 32;
    TextAlign alignment = TextAlign::Center;

    void setText(std::string t) { text = std::move(t); }
    void setColor(Color c) { color = c; }
    UiKind kind() const override { return UiKind::Label; }
};

}  // namespace kr
