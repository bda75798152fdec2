// The renderer's savings (culling, instanced draws, the cones' flat path, shadow patches) must
// not change the picture of a level in play: drawn with and without them, the pixels outside the
// view cones agree, and inside them only the characters' shadows may be missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "enemies/FieldOfView.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "platform/gl_renderer.h"
#include "platform/render_target.h"
#include "tests/level/level_fixture.h"
#include "tests/render/offscreen_gl.h"

namespace kr::test {
namespace {

constexpr int kW = 270, kH = 480;

struct Picture {
    std::vector<uint8_t> pixels;
    platform::RenderStats stats;
};

Picture draw(Engine& engine, const platform::RenderOptions& options) {
    platform::GlRenderer renderer;
    EXPECT_TRUE(renderer.init());
    renderer.setOptions(options);
    platform::RenderTarget target;
    EXPECT_TRUE(target.resize(kW, kH));
    target.bind();
    renderer.render(engine, kW, kH);
    Picture p{target.readPixels(), renderer.stats()};
    target.destroy();
    return p;
}

int channelDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t px) {
    int d = 0;
    for (size_t c = 0; c < 3; ++c)
        d = std::max(d, std::abs(int(a[px * 4 + c]) - int(b[px * 4 + c])));
    return d;
}

using LevelPicture = LevelFixture;

TEST_F(LevelPicture, SavingsLeaveThePictureOutsideTheConesAsItWas) {
    if (!offscreenContext()) GTEST_SKIP() << "no offscreen OpenGL";
    platform::RenderOptions plain{false, false, false, false};
    plain.trimHidden = false;
    for (int level : {1, 12, 50}) {
        GameManager* gm = &load(level);
        gm->StartGame();
        gm->Player->getComponent<Rigidbody>()->setKinematic(true);  // nobody shoots him down
        run(1.5f);

        const Picture saved = draw(*engine, {});
        const Picture reference = draw(*engine, plain);
        // Where the cones lie: what changes when they are not drawn, one pixel wider for the
        // cones' edges.
        std::vector<MeshRenderer*> cones;
        for (FieldOfView* fov : scene().findComponents<FieldOfView>())
            if (fov->viewMeshFilter && fov->viewMeshFilter->live())
                cones.push_back(fov->viewMeshFilter);
        for (MeshRenderer* c : cones) c->setEnabled(false);
        const Picture bare = draw(*engine, plain);
        for (MeshRenderer* c : cones) c->setEnabled(true);
        std::vector<bool> cone(size_t(kW * kH), false);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (channelDiff(reference.pixels, bare.pixels, size_t(y * kW + x)) == 0) continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = x + dx, v = y + dy;
                        if (u >= 0 && v >= 0 && u < kW && v < kH) cone[size_t(v * kW + u)] = true;
                    }
            }
        const size_t conePixels = size_t(std::count(cone.begin(), cone.end(), true));
        EXPECT_GT(conePixels, 500u) << "level " << level << ": no cone in the picture";

        int worst = 0, over = 0;
        for (size_t px = 0; px < cone.size(); ++px) {
            if (cone[px]) continue;
            const int d = channelDiff(saved.pixels, reference.pixels, px);
            worst = std::max(worst, d);
            over += d > 2;
        }
        EXPECT_EQ(over, 0) << "level " << level << ", largest difference " << worst;
        // And the savings are real.
        EXPECT_LT(saved.stats.drawCalls, reference.stats.drawCalls) << "level " << level;
        EXPECT_GT(saved.stats.culled, 0) << "level " << level;
        EXPECT_EQ(reference.stats.culled, 0);
    }
}

}  // namespace
}  // namespace kr::test
