/*
 * Places widgets on the screen. Each element takes a creation number in its constructor and joins
 * its scene's UiSystem on creation; UiLayout turns its reference rect into screen pixels, and
 * drawsBefore orders the widgets.
 */
#include "engine/ui/ui_element.h"

#include <algorithm>

#include "engine/ui/ui_system.h"

namespace kr {

namespace {
uint64_t nextSequence = 0;  // main thread only
}

UIElement::UIElement() : sequence_(++nextSequence) {}

void UIElement::onCreate() { scene().system<UiSystem>().add(*this); }

UiLayout::UiLayout(Vec2 screenSize)
    : screen(screenSize),
      scale(std::max(
          0.f, std::min(screenSize.x / kUiReferenceSize.x, screenSize.y / kUiReferenceSize.y))) {}

// On a 1080 x 2400 screen the scale is min(2, 2.5) = 2, so a default 200 x 60 element spans (340,
// 1140) to (740, 1260).
UiRect UiLayout::rectOf(const UIElement& e) const {
    Vec2 c{e.anchor.x * screen.x + e.offset.x * scale, e.anchor.y * screen.y + e.offset.y * scale};
    Vec2 half = e.size * (0.5f * scale);
    return {c - half, c + half};
}

bool drawsBefore(const UIElement* a, const UIElement* b) {
    if (a->order != b->order) return a->order < b->order;
    return a->sequence() < b->sequence();
}

}  // namespace kr
