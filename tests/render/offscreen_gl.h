#pragma once
// One offscreen GL context for all renderer tests, and a small scene to draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "platform/gl_renderer.h"
#include "platform/gl_window.h"
#include "platform/render_target.h"

namespace kr::test {

// The context stays open for the whole test run; null (and the test skipped) if no GL.
platform::GlWindow* offscreenContext();

struct Rgba {
    int r, g, b, a;
};

// An engine with one empty scene whose main camera sits at (0, 1, -6) looking along +z.
struct RenderFixture : ::testing::Test {
    static constexpr int kWidth = 90, kHeight = 160;
    Engine engine;
    platform::GlRenderer renderer;
    platform::RenderTarget target;
    Camera* camera = nullptr;
    std::vector<uint8_t> pixels;

    void SetUp() override;
    void TearDown() override;
    Scene& scene() { return engine.activeScene(); }
    SceneObject& addMesh(const char* name, std::shared_ptr<Mesh> mesh, Color color, Vec3 at,
                         Vec3 scale = Vec3::one(), bool transparent = false);
    // Renders one frame and keeps its pixels.
    void draw();
    Rgba at(int x, int y) const;
    Rgba centre() const { return at(kWidth / 2, kHeight / 2); }
    static Rgba toBytes(Color c) {
        return {int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f), 255};
    }
};

inline bool near(Rgba a, Rgba b, int tolerance = 2) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

}  // namespace kr::test
