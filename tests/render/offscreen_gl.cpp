/*
 * Opens one hidden GL window on first use and lends it to each renderer test, or skips the test
 * when no GL can be had. SetUp makes that context current before the renderer and target are set
 * up, then opens a scene with a camera. A test adds objects, calls draw() and reads colours
 * through at(), which looks only at the pixels of the last draw().
 */
#include "tests/render/offscreen_gl.h"

#include <cstdlib>
#include <memory>

namespace kr::test {

platform::GlWindow* offscreenContext() {
    // Never closed: closing would unload the GL driver before the leak checker can name the
    // driver's own allocations (see lsan_suppressions.cpp).
    static platform::GlWindow* window = [] {
        platform::chooseVideoDriver(true);
        auto* w = new platform::GlWindow();
        std::string error;
        if (!w->open("kickrun tests", 90, 160, true, &error)) {
            std::fprintf(stderr, "no offscreen GL: %s\n", error.c_str());
            delete w;
            return (platform::GlWindow*)nullptr;
        }
        return w;
    }();
    return window;
}

void RenderFixture::SetUp() {
    auto* gl = offscreenContext();
    if (!gl) GTEST_SKIP() << "no offscreen OpenGL";
    SDL_GL_MakeCurrent(gl->window(), gl->context());
    std::string error;
    ASSERT_TRUE(renderer.init(&error)) << error;
    ASSERT_TRUE(target.resize(kWidth, kHeight));
    engine.addScene("render test", [this](Scene& s) {
        auto& cam = s.createObject("Main Camera");
        cam.setPosition({0, 1, -6});
        camera = &cam.addComponent<Camera>();
        camera->backgroundColor = Color{0.1f, 0.2f, 0.4f, 1};
        s.setMainCamera(&cam);
    });
    engine.openScene(0);
}

void RenderFixture::TearDown() {
    target.destroy();
    renderer.shutdown();
}

SceneObject& RenderFixture::addMesh(const char* name, std::shared_ptr<Mesh> mesh, Color color,
                                    Vec3 at, Vec3 scale, bool transparent) {
    auto& o = scene().createObject(name);
    o.setPosition(at);
    o.setLocalScale(scale);
    auto& mr = o.addComponent<MeshRenderer>();
    mr.mesh = std::move(mesh);
    mr.sharedMaterial = makeMaterial(name, color, transparent);
    return o;
}

void RenderFixture::draw() {
    target.bind();
    renderer.render(engine, kWidth, kHeight);
    pixels = target.readPixels();
}

// Pixels lie row by row, four bytes each, with row 0 at the top as in screen coordinates: at(45,
// 80) starts at byte (80 * 90 + 45) * 4 = 28980. Nothing checks the range, and before the first
// draw() there are no pixels to read.
Rgba RenderFixture::at(int x, int y) const {
    size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

}  // namespace kr::test
