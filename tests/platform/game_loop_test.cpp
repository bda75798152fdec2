// The window loop on the offscreen driver: frames, SDL input into the pointer, the frame cap.
#include "platform/game_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/scene/engine.h"
#include "platform/gl_window.h"
#include "tests/render/offscreen_gl.h"

using namespace kr;

namespace {

// Runs the real window loop on an engine with a single camera scene. The defaults are three frames
// of 1/60 s without sound, and each test changes only the options it is about.
struct GameLoopTest : ::testing::Test {
    Engine engine;
    platform::WindowOptions options;
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running.
        if (!test::offscreenContext()) GTEST_SKIP() << "no offscreen OpenGL";
        engine.addScene("empty", [](Scene& s) {
            auto& cam = s.createObject("Main Camera");
            cam.addComponent<Camera>();
            s.setMainCamera(&cam);
        });
        engine.openScene(0);
        options.offscreen = true;
        options.audio = false;
        options.frames = 3;
        // A fixed step makes game time depend on the frame count alone, not on the speed of the
        // machine.
        options.fixedFrameTime = 1 / 60.f;
        // SDL has one event queue for the whole process, so events left by an earlier test would
        // otherwise reach this test's loop.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        // The loop works with a window of its own, so the shared test context is made current
        // again for whichever test draws next.
        if (auto* gl = test::offscreenContext()) SDL_GL_MakeCurrent(gl->window(), gl->context());
    }
};

TEST_F(GameLoopTest, RunsItsFramesAndFeedsSdlPointerEvents) {
    // Queued before the loop starts, so the press must survive the opening of the window. No
    // release follows, which is why the pointer is still held at the end.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 200;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    EXPECT_EQ(platform::runWindow(engine, options), 0);
    EXPECT_EQ(engine.time.frameCount(), 3u);
    EXPECT_NEAR(engine.time.gameTime(), 3 / 60.0, 1e-6);
    EXPECT_TRUE(engine.pointer.held());
    EXPECT_EQ(engine.pointer.position(), (Vec2{100, 200}));
}

TEST_F(GameLoopTest, ScriptedInputRunsBeforeEachFrame) {
    std::vector<int> seen;
    options.beforeFrame = [&](int frame, Engine& e) {
        seen.push_back(frame);
        // Frame numbers start at 0, so this press comes before the second of the three frames and
        // stays down through the last.
        if (frame == 1) e.pointer.press({5, 6});
    };
    EXPECT_EQ(platform::runWindow(engine, options), 0);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(engine.pointer.held());
    EXPECT_EQ(engine.pointer.position(), (Vec2{5, 6}));
}

TEST_F(GameLoopTest, QuitEventEndsTheLoop) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    // Without a frame count to stop at, the queued quit event has to end the run. It is handled
    // before the first step, hence the frame count of 0 below.
    options.frames = -1;
    EXPECT_EQ(platform::runWindow(engine, options), 0);
    EXPECT_EQ(engine.time.frameCount(), 0u);
}

TEST_F(GameLoopTest, TargetFrameRateCapsRealTimeFrames) {
    engine.time.targetFrameRate = 20;
    // Zero switches from the fixed step to real time, where the frame rate cap applies.
    options.fixedFrameTime = 0;
    options.frames = 6;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::runWindow(engine, options), 0);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Six frames at 20 per second take 0.3 s; the bound equals five full intervals of 50 ms, which
    // leaves room for one that is not waited out in full.
    EXPECT_GE(seconds, 0.25);  // six frames of 50 ms each, at the least
    EXPECT_LE(engine.time.unscaledFrameTime(), platform::kMaxFrameTime);
}

TEST_F(GameLoopTest, RunsSilentWithoutAnAudioDevice) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer from getenv; after that, old only tells
    // whether the variable was set at all.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    options.audio = true;
    int code = platform::runWindow(engine, options);
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(engine.time.frameCount(), 3u);
}

// Vertical sync: adaptive where offered, else plain, else none; never left half set.
TEST(SwapInterval, TakesTheBestSyncTheDisplayOffers) {
    struct Case {
        std::vector<int> offered;
        int chosen;
        std::vector<int> asked;
    };
    const Case cases[] = {
        {{-1, 1, 0}, -1, {-1}},
        {{1, 0}, 1, {-1, 1}},
        {{0}, 0, {-1, 1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int> asked;
        // Stands in for the display: it records each request and accepts only the offered
        // intervals. With {1, 0} on offer, -1 is refused and 1 accepted, so 0 must not be asked
        // for.
        int chosen = platform::chooseSwapInterval([&](int interval) {
            asked.push_back(interval);
            return std::find(c.offered.begin(), c.offered.end(), interval) != c.offered.end();
        });
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(asked, c.asked);
    }
}

// A hit-stop keeps the picture on a window, but never costs a screenshot its frame.
TEST(DrawsFrame, HoldsThePictureOnlyWhereSomeoneWatches) {
    platform::WindowOptions window, shot, fixedShot;
    shot.screenshotPath = "x.png";
    fixedShot = shot;
    fixedShot.offscreen = true;
    fixedShot.fixedFrameTime = 1 / 60.f;
    struct Case {
        const platform::WindowOptions* options;
        bool isLast, held, drawn;
    };
    // A window skips held frames, even its last. A screenshot run draws its last frame even when
    // held, and with offscreen and a fixed step it draws no frame before that one, held or not.
    const Case cases[] = {
        {&window, false, false, true},  {&window, false, true, false},
        {&window, true, true, false},   {&shot, true, true, true},
        {&shot, false, true, false},    {&fixedShot, false, false, false},
        {&fixedShot, true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::drawsFrame(*c.options, c.isLast, c.held), c.drawn)
            << c.isLast << c.held;
}

// The hold starts with the frame after the one that asked for it and lasts its real time.
TEST(DrawsFrame, APictureHoldCoversTheNextFramesForItsRealTime) {
    Engine engine;
    engine.addScene("empty", [](Scene&) {});
    engine.openScene(0);
    engine.step(1 / 60.f);
    engine.time.timeScale = 0.2f;  // slow motion does not stretch it
    engine.time.holdPicture(0.05f);
    EXPECT_FALSE(engine.time.pictureHeld()) << "the asking frame is drawn";
    int held = 0;
    for (int i = 0; i < 10; ++i) {
        engine.step(1 / 60.f);
        held += engine.time.pictureHeld();
    }
    // 0.05 s of real time covers three steps of 1/60 s. Counted in slowed time, each step would
    // use up only 1/300 s and all ten would be held.
    EXPECT_EQ(held, 3);
    // One step at full speed plus ten at a fifth of it gives 3/60 = 0.05 s, so the hold does not
    // stop game time.
    EXPECT_NEAR(engine.time.gameTime(), 1 / 60.0 + 10 * 0.2 / 60, 1e-5) << "time runs on";
}

TEST(HeadlessLoop, StepsWithAFixedFrameTime) {
    Engine engine;
    engine.addScene("empty", [](Scene&) {});
    engine.openScene(0);
    platform::runHeadless(engine, 90, 1 / 30.f);
    EXPECT_EQ(engine.time.frameCount(), 90u);
    // 90 steps of 1/30 s add up to 3 s, whatever the run takes in real time.
    EXPECT_NEAR(engine.time.gameTime(), 3.0, 1e-4);
}

}  // namespace
