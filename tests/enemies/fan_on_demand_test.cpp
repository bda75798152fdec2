// A cone's fan built when first read is the fan the frame's own rebuild made: a whole level in
// play, side by side with and without the rebuild in every frame's hook.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/physics_layers.h"
#include "core/random.h"
#include "enemies/FieldOfView.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "scenes/level_scene.h"
#include "services/settings_store.h"
#include "tests/level/level_engine.h"

namespace kr::test {
namespace {

// Runs last in every frame's hooks, after every cone's: what it does there comes after the
// rebuilds of a frame that rebuilds in its hooks.
class LateHook : public Component {
  public:
    std::function<void()> run;
    void afterFrame() override {
        if (run) run();
    }
};

struct LevelRun {
    MemorySettingsStore store;
    Random random{77};
    std::unique_ptr<Engine> engine;
    LateHook* late = nullptr;

    LevelRun(int level, bool buildWhenRead) {
        engine = openLevel(store, random, level);
        for (FieldOfView* f : cones()) f->buildWhenRead = buildWhenRead;
    }
    Scene& scene() { return engine->activeScene(); }
    std::vector<FieldOfView*> cones() { return scene().findComponents<FieldOfView>(true); }
    void start() {
        levelGameManager(scene())->StartGame();
        late = &scene().createObject("Late").addComponent<LateHook>();
    }
    // The fans of the cones that show, as a reader gets them, in world space.
    std::vector<std::vector<Vec3>> shownFans() {
        std::vector<std::vector<Vec3>> out;
        for (FieldOfView* f : scene().findComponents<FieldOfView>()) {
            MeshRenderer* mr = f->viewMeshFilter;
            if (!mr || !mr->live()) continue;
            std::vector<Vec3> fan;
            const Mat4 toWorld = f->object().localToWorldMatrix();
            for (const Vec3& v : mr->currentMesh()->vertices)
                fan.push_back(toWorld.transformPoint(v));
            out.push_back(std::move(fan));
        }
        return out;
    }
};

// A tree stand-in two units in front of the first enemy whose cone shows.
SceneObject* plantBefore(LevelRun& r) {
    for (FieldOfView* f : r.scene().findComponents<FieldOfView>()) {
        if (!f->viewMeshFilter || !f->viewMeshFilter->live()) continue;
        SceneObject& tree = r.scene().createObject("Tree");
        tree.layer = level_layers::Tree;
        tree.setPosition(f->object().position() + f->object().forward() * 2.f + Vec3(0, 1.5f, 0));
        tree.addComponent<BoxCollider>().size = {1, 3, 1};
        return &tree;
    }
    return nullptr;
}

TEST(FanOnDemand, AWholeLevelShowsTheFansTheEveryFrameRebuildMade) {
    LevelRun every(50, false), onRead(50, true);
    ASSERT_GE(every.cones().size(), 10u);
    every.start();
    onRead.start();
    // After the cones' hooks of a frame a tree is planted in front of a cone, hidden, shown
    // again and at last destroyed (it goes at the end of the frame): the fan drawn that frame
    // is from the world before each.
    SceneObject* trees[2] = {nullptr, nullptr};
    int frame = 0;
    for (int k = 0; k < 2; ++k) {
        LevelRun& r = k ? onRead : every;
        r.late->run = [&r, &frame, &tree = trees[k]] {
            if (frame == 200) tree = plantBefore(r);
            if (!tree) return;
            if (frame == 230 || frame == 240) tree->setActive(frame == 240);
            if (frame == 260) tree->destroy();
        };
    }
    int compared = 0, vertices = 0;
    for (frame = 0; frame < 600; ++frame) {
        every.engine->step(1.f / 60);
        onRead.engine->step(1.f / 60);
        // Read every other frame: the fans in between are never built on that side.
        if (frame % 2) continue;
        const auto a = every.shownFans(), b = onRead.shownFans();
        ASSERT_EQ(a, b) << "frame " << frame;
        compared += int(a.size());
        for (const auto& fan : a) vertices += int(fan.size());
    }
    ASSERT_TRUE(trees[0] && trees[1]);
    EXPECT_GT(compared, 1000);
    EXPECT_GT(vertices, 20000);
}

}  // namespace
}  // namespace kr::test
