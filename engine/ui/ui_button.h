#pragma once
// A pressable rect with a caption; pressing calls onClick while interactable and visible.
#include <functional>
#include <string>

#include "core/color.h"
#include "engine/ui/ui_element.h"

namespace kr {

class UIButton : public UIElement {
  public:
    bool interactable = true;
    std::function<void()> onClick;
    std::string text;
    Color color{0.2f, 0.6f, 1.f, 1.f};  // fill
    Color textColor = Color::white();
    float fontSize = 32;

    void setInteractable(bool on) { interactable = on; }
    void setText(std::string t) { text = std::move(t); }
    void setColor(Color c) { color = c; }

    // Would a press call the handler now.
    bool clickable() const { return interactable && visible(); }
    // Calls onClick if clickable; true if it did.
    bool press();
    // The pointer went down on this button and is still held (drawn darker).
    bool held() const { return held_; }
    UiKind kind() const override { return UiKind::Button; }

  private:
    friend class UiSystem;
    bool held_ = false;
};

}  // namespace kr
