// SDL mouse and touch events reach Engine::pointer in logical pixels.
#include "platform/sdl_pointer.h"

#include <gtest/gtest.h>

#include "engine/scene/engine.h"
#include "platform/gl_window.h"
#include "tests/render/offscreen_gl.h"

using namespace kr;
using namespace kr::platform;

namespace {

// The smaller window-to-picture ratio sets the scale and the spare room is split evenly: 1080x960
// gives min(2, 1) = 1, so the width stays 540 and the other 540 pixels put x at 270. A window of
// zero width must give an all-zero viewport.
TEST(FitAspect, LetterboxesToTheLogicalShape) {
    struct Case {
        int w, h;
        Viewport expected;
    } cases[] = {
        {540, 960, {0, 0, 540, 960}},      // exact
        {1080, 1920, {0, 0, 1080, 1920}},  // scaled
        {1080, 960, {270, 0, 540, 960}},   // wide: bars left and right
        {540, 1200, {0, 120, 540, 960}},   // tall: bars above and below
        {0, 960, {0, 0, 0, 0}},            // minimised
    };
    for (const auto& c : cases) {
        Viewport v = fitAspect(c.w, c.h, 540, 960);
        EXPECT_EQ(v.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(v.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(v.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(v.height, c.expected.height) << c.w << "x" << c.h;
    }
}

struct SdlPointerTest : ::testing::Test {
    Engine engine;
    SdlPointer sdl;
    void SetUp() override {
        if (!test::offscreenContext()) GTEST_SKIP() << "no SDL video";
        engine.addScene("empty", [](Scene&) {});
        engine.openScene(0);
        // A window twice as wide as the picture: the picture sits in the middle.
        sdl.setView(fitAspect(1080, 960, 540, 960), {540, 960}, 1080, 960);
        // SDL's queue is shared by the whole process, so events left from creating the window or
        // from an earlier test would otherwise reach the pointer in the first pump().
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Through SDL's own queue, as the loop reads it.
    void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    // Drains the queue, then steps the engine once. pressed() and released() are expected to last
    // one step, so which events share a pump decides what a test sees.
    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) sdl.handle(e, engine.pointer);
        engine.step(1 / 60.f);
    }
    // `which` is the mouse button, while `id` goes into SDL's own field called `which`, the mouse
    // that sent the event.
    static SDL_Event button(Uint32 type, int x, int y, Uint8 which = SDL_BUTTON_LEFT,
                            Uint32 id = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.type = type;
        e.button.button = which;
        e.button.which = id;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event motion(int x, int y, Uint32 id = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = id;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // Touch coordinates are fractions of the window from 0 to 1, unlike the window pixels of mouse
    // events.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
};

// The picture starts at x = 270 and is drawn at scale 1, so window x 540 becomes 270 and 640
// becomes 370, while y passes through unchanged.
TEST_F(SdlPointerTest, LeftMousePressDragReleaseInLogicalPixels) {
    push(button(SDL_MOUSEBUTTONDOWN, 540, 480));
    pump();
    EXPECT_TRUE(engine.pointer.pressed());
    EXPECT_TRUE(engine.pointer.held());
    EXPECT_EQ(engine.pointer.position(), (Vec2{270, 480}));
    push(motion(640, 100));
    pump();
    EXPECT_FALSE(engine.pointer.pressed());
    EXPECT_TRUE(engine.pointer.held());
    EXPECT_EQ(engine.pointer.position(), (Vec2{370, 100}));
    push(button(SDL_MOUSEBUTTONUP, 640, 100));
    pump();
    EXPECT_TRUE(engine.pointer.released());
    EXPECT_FALSE(engine.pointer.held());
    pump();
    EXPECT_FALSE(engine.pointer.released());
}

TEST_F(SdlPointerTest, OtherButtonsAndTouchEchoesAreIgnored) {
    push(button(SDL_MOUSEBUTTONDOWN, 540, 480, SDL_BUTTON_RIGHT));
    // SDL can repeat a touch as a mouse event marked SDL_TOUCH_MOUSEID; taking it as well would
    // count the same touch twice.
    push(button(SDL_MOUSEBUTTONDOWN, 540, 480, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    pump();
    EXPECT_FALSE(engine.pointer.held());
}

TEST_F(SdlPointerTest, FirstFingerSteersAndOthersAreIgnored) {
    push(finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
    pump();
    EXPECT_TRUE(engine.pointer.pressed());
    EXPECT_EQ(engine.pointer.position(), (Vec2{270, 240}));
    // Finger 8 goes down, moves and lifts within one pump while finger 7 stays down; its lift must
    // not end finger 7's hold.
    push(finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));
    push(finger(SDL_FINGERMOTION, 8, 0.9f, 0.9f));
    push(finger(SDL_FINGERUP, 8, 0.9f, 0.9f));
    pump();
    EXPECT_TRUE(engine.pointer.held());
    EXPECT_FALSE(engine.pointer.released());
    EXPECT_EQ(engine.pointer.position(), (Vec2{270, 240}));
    // 0.75 of 1080 is 810, and taking off the 270 bar gives 540, the picture's right edge.
    push(finger(SDL_FINGERMOTION, 7, 0.75f, 0.5f));
    pump();
    EXPECT_EQ(engine.pointer.position(), (Vec2{540, 480}));
    push(finger(SDL_FINGERUP, 7, 0.75f, 0.5f));
    pump();
    EXPECT_TRUE(engine.pointer.released());
    // A new first finger after the old one lifted.
    push(finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f));
    pump();
    EXPECT_TRUE(engine.pointer.pressed());
}

TEST_F(SdlPointerTest, LosingFocusWhileHeldReleases) {
    push(button(SDL_MOUSEBUTTONDOWN, 540, 480));
    push(motion(600, 480));
    pump();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    push(e);
    pump();
    EXPECT_TRUE(engine.pointer.released());
    EXPECT_FALSE(engine.pointer.held());
    // The focus event carries no coordinates, so the release keeps the last position, 600 - 270 =
    // 330.
    EXPECT_EQ(engine.pointer.position(), (Vec2{330, 480}));
    push(e);  // nothing held: nothing released
    pump();
    EXPECT_FALSE(engine.pointer.released());
}

TEST_F(SdlPointerTest, NonPointerEventsAreNotTaken) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    EXPECT_FALSE(sdl.handle(e, engine.pointer));
}

}  // namespace
