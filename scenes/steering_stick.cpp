#include "scenes/steering_stick.h"

#include "engine/scene/engine.h"
#include "engine/ui/ui_image.h"
#include "scenes/dialog_widgets.h"

namespace kr {

namespace {

// Where the ring waits for the first touch: low on the screen, clear of the banner.
constexpr Vec2 kRestAt{270, 700};
constexpr float kRingSize = 170, kKnobSize = 74;
// How far the knob may leave the ring's centre, in reference pixels.
constexpr float kReach = (kRingSize - kKnobSize) * 0.5f + 12;

struct FloatingStick : Component {
    UIImage* ring = nullptr;
    UIImage* knob = nullptr;
    bool down = false;

    void onActivate() override {
        down = false;
        rest();
    }
    void onFrame() override {
        const Pointer& p = engine().pointer;
        UiLayout layout(engine().screenSize);
        if (layout.scale <= 0) return;
        Vec2 at{p.position().x / layout.scale, p.position().y / layout.scale};
        if (p.pressed()) {
            down = true;
            ring->offset = at;
        }
        if (down && p.held()) {
            Vec2 d = at - ring->offset;
            float len = length(d);
            if (len > kReach) d = d * (kReach / len);
            knob->offset = ring->offset + d;
            ring->opacity = knob->opacity = 1.f;
            knob->object().setActive(true);
        } else if (down) {
            down = false;
            rest();
        }
    }

  private:
    // No finger: a faint ring where a thumb would go, no knob.
    void rest() {
        ring->offset = kRestAt;
        ring->opacity = 0.45f;
        knob->object().setActive(false);
    }
};

}  // namespace

void addSteeringStick(Scene& s, SceneObject& joy) {
    s.build([&] {
        auto& stick = joy.addComponent<FloatingStick>();
        stick.ring = &ui::image(s, &joy, "StickRing", {0, 0}, kRestAt, {kRingSize, kRingSize},
                                Color(1, 1, 1, 0.75f), ImageShape::Ring, 1);
        stick.knob = &ui::image(s, &joy, "StickKnob", {0, 0}, kRestAt, {kKnobSize, kKnobSize},
                                Color(1, 1, 1, 0.6f), ImageShape::Circle, 2);
        for (UIImage* i : {stick.ring, stick.knob}) i->blocksPointer = false;
        stick.knob->object().setActive(false);
    });
}

}  // namespace kr
