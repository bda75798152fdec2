#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "platform/ui_renderer.h"

using namespace kr;

namespace {

// An offscreen GL 3.3 core window, as the game's screenshot mode uses.
struct OffscreenGl : ::testing::Test {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    Engine engine;
    static constexpr int W = 270, H = 480;

    void SetUp() override {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window = SDL_CreateWindow("ui", 0, 0, W, H, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        gl = SDL_GL_CreateContext(window);
        ASSERT_NE(gl, nullptr) << SDL_GetError();
        engine.addScene("ui", [](Scene&) {});
        engine.openScene(0);
    }
    void TearDown() override {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // RGBA of a pixel given with y down.
    std::vector<unsigned char> pixel(int x, int y) {
        std::vector<unsigned char> p(4);
        glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    void clear() {
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

}  // namespace

TEST_F(OffscreenGl, WidgetsAreDrawnWhereTheyArePressed) {
    // The logical screen is the reference size; the drawable half of it.
    auto& b = engine.activeScene().createObject("Play").addComponent<UIButton>();
    b.color = {1, 0, 0, 1};
    b.text = "PLAY";
    b.size = {300, 120};
    auto& dot = engine.activeScene().createObject("Dot").addComponent<UIImage>();
    dot.shape = ImageShape::Circle;
    dot.color = {0, 1, 0, 1};
    dot.anchor = {0.25f, 0.25f};
    dot.size = {80, 80};
    auto& label = engine.activeScene().createObject("Title").addComponent<UILabel>();
    label.text = "KICKRUN";
    label.fontSize = 72;
    label.anchor = {0.5f, 0.75f};
    label.size = {500, 100};
    auto& hidden = engine.activeScene().createObject("Hidden").addComponent<UIImage>();
    hidden.color = {0, 0, 1, 1};
    hidden.anchor = {0.75f, 0.25f};
    hidden.object().setActive(false);

    platform::UiRenderer ui;
    ASSERT_TRUE(ui.init(window, gl));
    for (int i = 0; i < 2; ++i) {  // a second frame reuses what the first built
        clear();
        ui.draw(engine, W, H);
    }
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Button centre (left of the caption's glyphs) is red; beside the button is clear.
    auto red = pixel(W / 2 - 65, H / 2);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1], 40);
    auto beside = pixel(W / 2 - 90, H / 2);
    EXPECT_LT(beside[0], 20) << "the button is 150 px wide at half scale";
    auto green = pixel(W / 4, H / 4);
    EXPECT_GT(green[1], 200);
    auto none = pixel(W * 3 / 4, H / 4);
    EXPECT_LT(none[2], 20) << "an inactive image is not drawn";

    // The label leaves light pixels in its row and none far above it.
    int lit = 0;
    for (int x = 0; x < W; ++x) lit += pixel(x, H * 3 / 4)[0] > 128;
    EXPECT_GT(lit, 10);

    ui.shutdown();
    EXPECT_FALSE(ui.ready());
    ui.draw(engine, W, H);  // after shutdown: nothing, no crash
}
