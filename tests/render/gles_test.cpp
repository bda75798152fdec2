// The shaders stay inside GLES 3.0: the renderer builds and draws on an ES 3.0 context too.
#include <gtest/gtest.h>

#include "tests/render/offscreen_gl.h"

using namespace kr;

namespace {

TEST(Gles, RendererDrawsOnAnEs30Context) {
    auto* gl = test::offscreenContext();  // starts SDL video on the offscreen driver
    if (!gl) GTEST_SKIP() << "no offscreen OpenGL";
    SDL_Window* w = SDL_CreateWindow("es", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(w);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GLContext es = SDL_GL_CreateContext(w);
    if (!es) {
        SDL_DestroyWindow(w);
        SDL_GL_MakeCurrent(gl->window(), gl->context());
        GTEST_SKIP() << "no GLES 3.0 context: " << SDL_GetError();
    }
    SDL_GL_MakeCurrent(w, es);
    // Without this check the test could pass on a desktop context and say nothing about ES.
    EXPECT_FALSE(epoxy_is_desktop_gl());
    {
        // The inner scope ends the engine, renderer and target while the ES context that holds
        // their GL objects is still alive and current.
        Engine engine;
        engine.addScene("es", [](Scene& s) {
            auto& cam = s.createObject("Main Camera");
            cam.setPosition({0, 0, -4});
            cam.addComponent<Camera>().backgroundColor = {0, 0, 1, 1};
            s.setMainCamera(&cam);
            auto& box = s.createObject("Box");
            auto& r = box.addComponent<MeshRenderer>();
            r.mesh = Mesh::box();
            r.sharedMaterial = makeMaterial("Red", {1, 0, 0, 1});
        });
        engine.openScene(0);
        platform::GlRenderer renderer;
        std::string error;
        ASSERT_TRUE(renderer.init(&error)) << error;
        platform::RenderTarget target;
        ASSERT_TRUE(target.resize(32, 32, 4));
        target.bind();
        renderer.render(engine, 32, 32);
        auto px = target.readPixels();
        // Four bytes a pixel: row 16, column 16 starts at byte 2112 and + 2 is its blue. The box
        // at the origin covers the centre, and the corner shows the blue background.
        size_t centre = (16 * 32 + 16) * 4, corner = 0;
        // Red need only pass 120, which leaves room for shading on the box's face.
        EXPECT_GT(px[centre], 120);
        EXPECT_LT(px[centre + 2], 30);
        EXPECT_GT(px[corner + 2], 250);
        target.destroy();
        renderer.shutdown();
    }
    SDL_GL_DeleteContext(es);
    SDL_DestroyWindow(w);
    // These attributes are global to SDL and would shape the next context created. The major
    // version is 3 in both setups, so only profile and minor go back.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_MakeCurrent(gl->window(), gl->context());
}

}  // namespace
