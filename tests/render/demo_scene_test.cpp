// The large demo scene draws everything and the picture is the same every time.
#include "tests/render/demo_scene.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/png_writer.h"
#include "tests/render/offscreen_gl.h"

using namespace kr;
using namespace kr::test;

namespace {

TEST(DemoScene, DrawsEveryKindAndRepeatsExactly) {
    auto* gl = offscreenContext();
    if (!gl) GTEST_SKIP() << "no offscreen OpenGL";
    std::vector<uint8_t> pictures[2];
    for (auto& picture : pictures) {
        Engine engine;
        engine.addScene("demo", [](Scene& s) { buildDemoScene(s); });
        engine.openScene(0);
        for (int i = 0; i < 30; ++i) {
            if (auto* p = engine.activeScene().find("Player")) p->translate({0.03f, 0, 0.05f});
            engine.step(1 / 60.f);
        }
        platform::GlRenderer renderer;
        ASSERT_TRUE(renderer.init());
        platform::RenderTarget target;
        ASSERT_TRUE(target.resize(270, 480));
        target.bind();
        renderer.render(engine, 270, 480);
        // What lies out of view is left out; what is in view is still heavy.
        EXPECT_GT(renderer.stats().triangles, 20000u);
        EXPECT_GT(renderer.stats().culled, 0);
        EXPECT_GT(renderer.stats().translucent, 12);  // cones in view, sprite, trail, particles
        picture = target.readPixels();
        // KICKRUN_LOOK=file.png keeps a full-size picture for a look by eye.
        if (const char* look = std::getenv("KICKRUN_LOOK")) {
            platform::RenderTarget full;
            ASSERT_TRUE(full.resize(540, 960, 4));
            full.bind();
            renderer.render(engine, 540, 960);
            platform::writePng(look, 540, 960, full.readPixels());
        }
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

}  // namespace
