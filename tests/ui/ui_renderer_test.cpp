/*
 * Draws the UI into an offscreen OpenGL target, reads the pixels back and checks colours at chosen
 * points. The picture is 270 x 480, half the 540 x 960 layout, so sizes halve in it and picture
 * positions are doubled before they go to the pointer. draw() refreshes the pixels that at() and
 * bounds() read, so it has to run first and again after a change. Without an offscreen context the
 * picture tests are skipped.
 */
#include "platform/ui_renderer.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "platform/render_target.h"
#include "tests/render/offscreen_gl.h"

using namespace kr;

namespace {

struct Px {
    int r, g, b;
};

// The UI drawn offscreen at half the logical size, read back.
struct UiPicture : ::testing::Test {
    static constexpr int W = 270, H = 480;
    Engine engine;
    platform::RenderTarget target;
    platform::UiRenderer ui;
    std::vector<uint8_t> pixels;

    void SetUp() override {
        auto* gl = test::offscreenContext();
        if (!gl) GTEST_SKIP() << "no offscreen OpenGL";
        // OpenGL calls act on the current context, so this precedes creating the target and the
        // renderer.
        SDL_GL_MakeCurrent(gl->window(), gl->context());
        ASSERT_TRUE(target.resize(W, H));
        ASSERT_TRUE(ui.init(gl->window(), gl->context()));
        engine.addScene("ui", [](Scene&) {});
        engine.openScene(0);
    }
    // Runs after a skipped SetUp too, when neither the target nor the renderer has been set up.
    void TearDown() override {
        ui.shutdown();
        target.destroy();
    }
    Scene& scene() { return engine.activeScene(); }
    void draw() {
        target.bind();
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui.draw(engine, W, H);
        pixels = target.readPixels();
    }
    Px at(int x, int y) const {
        // Four bytes a pixel, row 0 at the top. at(135, 240) starts at (240 * 270 + 135) * 4 =
        // 259740.
        size_t i = (size_t(y) * W + size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Bounding box of the pixels that pass `test`, in picture pixels.
    template <class F>
    bool bounds(F test, int* x0, int* y0, int* x1, int* y1) const {
        *x0 = W, *y0 = H, *x1 = -1, *y1 = -1;
        // The box starts inside out, so the first hit sets all four edges. Without a hit x1 stays
        // -1 and the result is false. The edges are inclusive.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (test(at(x, y))) {
                    *x0 = std::min(*x0, x), *y0 = std::min(*y0, y);
                    *x1 = std::max(*x1, x), *y1 = std::max(*y1, y);
                }
        return *x1 >= 0;
    }
};

}  // namespace

TEST_F(UiPicture, LabelsButtonsAndImagesAreDrawnAndHiddenOnesAreNot) {
    auto& b = scene().createObject("Play").addComponent<UIButton>();
    b.color = {1, 0, 0, 1};
    b.text = "PLAY";
    b.size = {300, 120};
    auto& dot = scene().createObject("Dot").addComponent<UIImage>();
    dot.shape = ImageShape::Circle;
    dot.color = {0, 1, 0, 1};
    dot.anchor = {0.25f, 0.25f};
    dot.size = {80, 80};
    auto& label = scene().createObject("Title").addComponent<UILabel>();
    label.text = "KICKRUN";
    label.fontSize = 72;
    label.anchor = {0.5f, 0.75f};
    label.size = {500, 100};
    auto& hidden = scene().createObject("Hidden").addComponent<UIImage>();
    hidden.color = {0, 0, 1, 1};
    hidden.anchor = {0.75f, 0.25f};
    hidden.object().setActive(false);

    draw();
    draw();  // a second frame reuses what the first built
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    Px red = at(W / 2 - 65, H / 2);  // inside the button, left of its caption
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 40);
    EXPECT_LT(at(W / 2 - 90, H / 2).r, 20) << "the button is 150 px wide at half scale";
    EXPECT_GT(at(W / 4, H / 4).g, 200);
    EXPECT_LT(at(W * 3 / 4, H / 4).b, 20) << "an inactive image is not drawn";
    int caption = 0, title = 0;
    // Counts along one pixel row through the letters. Green tells the white caption from the
    // button, as both are bright in red.
    for (int x = W / 2 - 60; x < W / 2 + 60; ++x) caption += at(x, H / 2).g > 128;  // white on red
    for (int x = 0; x < W; ++x) title += at(x, H * 3 / 4).r > 128;
    EXPECT_GT(caption, 5);
    EXPECT_GT(title, 10);

    // Widgets draw in order: a higher image covers the button's centre.
    auto& cover = scene().createObject("Cover").addComponent<UIImage>();
    cover.color = {0, 0, 1, 1};
    cover.size = {20, 20};
    cover.order = 1;
    draw();
    EXPECT_GT(at(W / 2, H / 2).b, 200);
}

TEST_F(UiPicture, AButtonIsPressedWhereItIsDrawnAndNotBesideIt) {
    int clicks = 0;
    auto& b = scene().createObject("Continue").addComponent<UIButton>();
    b.color = {1, 0, 0, 1};
    b.anchor = {0.3f, 0.7f};
    b.offset = {15, 25};
    b.size = {160, 90};
    b.onClick = [&] { ++clicks; };
    draw();
    int x0, y0, x1, y1;
    // The box is measured from the pixels, not computed from the layout, so the taps below compare
    // two separate paths: drawing and hit testing.
    ASSERT_TRUE(bounds([](Px p) { return p.r > 200 && p.g < 60; }, &x0, &y0, &x1, &y1));
    // Picture pixels are half the logical ones.
    auto logical = [](float x, float y) { return Vec2{x * 2, y * 2}; };
    auto tap = [&](Vec2 at) {
        engine.pointer.press(at);
        engine.step(1 / 60.f);
        engine.pointer.release(at);
        engine.step(1 / 60.f);
    };
    tap(logical((x0 + x1) * 0.5f, (y0 + y1) * 0.5f));
    EXPECT_EQ(clicks, 1);
    // Four picture pixels past the last red one, or 8 logical units: close enough to notice a hit
    // area larger than the drawn button.
    tap(logical(float(x1 + 4), (y0 + y1) * 0.5f));
    tap(logical((x0 + x1) * 0.5f, float(y0 - 4)));
    EXPECT_EQ(clicks, 1) << "beside the drawn button";
    b.setInteractable(false);
    tap(logical((x0 + x1) * 0.5f, (y0 + y1) * 0.5f));
    EXPECT_EQ(clicks, 1) << "disabled";
    draw();
    // The target is cleared to black, and full red read above 200 before.
    EXPECT_LT(at((x0 + x1) / 2, (y0 + y1) / 2).r, 160) << "a disabled button is drawn faded";
}

TEST(UiRendererLife, WithoutInitOrAfterShutdownDrawingDoesNothing) {
    Engine engine;
    platform::UiRenderer ui;
    // A null window and context make init return false. The calls after it must cope with a
    // renderer that was never set up.
    EXPECT_FALSE(ui.init(nullptr, nullptr));
    ui.draw(engine, 100, 100);
    ui.shutdown();
    EXPECT_FALSE(ui.ready());
}
