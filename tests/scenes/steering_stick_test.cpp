// The steering control on the real level scene: its ring comes to where the finger goes down
// and its knob follows the finger, no further than the ring's edge.
#include <gtest/gtest.h>

#include "engine/ui/ui_image.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

using SteeringStick = LevelFixture;

TEST_F(SteeringStick, TheRingAppearsUnderTheFingerAndTheKnobFollowsIt) {
    load(3).StartGame();
    frame();
    auto& ring = widget<UIImage>("StickRing");
    auto& knob = widget<UIImage>("StickKnob");
    auto centre = [&](UIImage& i) { return screenRectOf(*engine, i).center(); };
    EXPECT_TRUE(ring.visible());
    EXPECT_FALSE(knob.visible());
    const float ringRadius = screenRectOf(*engine, ring).size().x * 0.5f;

    struct Step {
        Vec2 finger;
        bool knobOnFinger;  // false: pulled in to the ring's reach
    };
    for (Vec2 down : {Vec2{140, 520}, Vec2{400, 760}}) {
        SCOPED_TRACE(down.x);
        engine->pointer.press(down);
        frame();
        EXPECT_LT(distance(centre(ring), down), 0.5f);
        EXPECT_TRUE(knob.visible());
        for (Step s : {Step{down + Vec2{30, -20}, true}, Step{down + Vec2{0, -300}, false}}) {
            engine->pointer.moveTo(s.finger);
            frame();
            EXPECT_LT(distance(centre(ring), down), 0.5f);  // the ring stays put
            if (s.knobOnFinger) {
                EXPECT_LT(distance(centre(knob), s.finger), 0.5f);
            } else {
                EXPECT_LE(distance(centre(knob), down), ringRadius);
                EXPECT_LT(centre(knob).y, down.y - ringRadius * 0.5f);  // towards the finger
            }
        }
        engine->pointer.release(down + Vec2{0, -300});
        frame();
        EXPECT_FALSE(knob.visible());
    }
    // The control goes with the level.
    gm().PlayerKilled();
    frame();
    EXPECT_FALSE(ring.visible());
}

}  // namespace
}  // namespace kr::test
