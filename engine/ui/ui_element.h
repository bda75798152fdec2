#pragma once
// Base of the UI widgets: a rect laid out in the portrait reference frame and scaled to the
// screen, and a draw order.
#include <cstdint>

#include "core/math.h"
#include "engine/scene/component.h"

namespace kr {

// The frame every widget is laid out in: 540 x 960 pixels, portrait, y down.
inline constexpr Vec2 kUiReferenceSize{540, 960};

struct UiRect {
    Vec2 min, max;
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
};

enum class UiKind { Label, Button, Image };

class UIElement : public Component {
  public:
    UIElement();

    // Where the element's centre sits, as a fraction of the screen (0,0 top left).
    Vec2 anchor{0.5f, 0.5f};
    // Centre relative to the anchor, in reference pixels, y down.
    Vec2 offset;
    // Width and height in reference pixels.
    Vec2 size{200, 60};
    // Higher orders draw later and take presses first.
    int order = 0;
    // Multiplies the alpha of everything the widget draws (see-through plates, fades).
    float opacity = 1.f;

    virtual UiKind kind() const = 0;
    // Drawn and pressable: enabled, and its object and every ancestor active.
    bool visible() const { return live(); }
    // Ties of order keep creation order (later on top).
    uint64_t sequence() const { return sequence_; }

    void onCreate() override;

  private:
    uint64_t sequence_;
};

// Maps the reference frame onto a screen of any size: sizes and offsets scale by one factor
// (fit inside, keep aspect), anchors follow the real screen edges.
struct UiLayout {
    explicit UiLayout(Vec2 screenSize);
    Vec2 screen;
    float scale;
    UiRect rectOf(const UIElement& e) const;
    // Reference pixels to screen pixels.
    float toScreen(float referenceLength) const { return referenceLength * scale; }
};

// Draw order: ascending order, then creation.
bool drawsBefore(const UIElement* a, const UIElement* b);

}  // namespace kr
