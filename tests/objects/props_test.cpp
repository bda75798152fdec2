/*
 * Checks two small scene components on a bare engine with one empty scene: one puts an object back
 * to an earlier local pose, the other leaves a single random child active. The random source is
 * seeded and handed to the engine before the scene opens, so the draws repeat from run to run. The
 * helper for the random choice builds a temporary tree, reads the result and destroys the tree, so
 * hundreds of draws can share one scene.
 */
#include <gtest/gtest.h>

#include "core/random.h"
#include "engine/scene/engine.h"
#include "objects/BasePosRotHolder.h"
#include "objects/RandomSpawnOnAwake.h"

using namespace kr;

namespace {

struct LevelProps : ::testing::Test {
    // Declared before the engine so that it is destroyed after it, as the engine's services hold a
    // pointer to it.
    Random random{7};
    Engine engine;
    void SetUp() override {
        engine.services.random = &random;
        engine.addScene("empty", [](Scene&) {});
        engine.openScene(0);
    }
    Scene& scene() { return engine.activeScene(); }
};

TEST_F(LevelProps, ResetObjectRestoresLocalPoseOfCreation) {
    auto& parent = scene().createObject("Parent");
    parent.setPosition({5, 0, 0});
    auto& part = scene().createObject("Arm", &parent);
    part.setLocalPosition({1, 2, 3});
    part.setLocalEulerAngles({0, 45, 10});
    // The pose to restore is the one held at this moment, so the component must be added after the
    // first pose is set and before the part is moved.
    auto& holder = part.addComponent<BasePosRotHolder>();
    part.setLocalPosition({9, -4, 0});
    part.setLocalEulerAngles({30, 200, 0});
    parent.setPosition({-2, 1, 7});  // only the local pose is restored
    holder.ResetObject();
    Vec3 p = part.localPosition(), e = part.localEulerAngles();
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, 3, 1e-5f);
    EXPECT_NEAR(e.y, 45, 1e-3f);
    EXPECT_NEAR(e.z, 10, 1e-3f);
    EXPECT_NEAR(e.x, 0, 1e-3f);
}

// Builds a chooser over n fresh children and returns which one it left active.
int choose(Scene& scene, int n) {
    int shown = -1, count = 0;
    // The list is filled after the component is added, so the choice must wait until this callback
    // has ended; made at once, it would see no entries.
    scene.build([&] {
        auto& root = scene.createObject("LevelProps");
        auto& chooser = root.addComponent<RandomSpawnOnAwake>();
        for (int i = 0; i < n; ++i) chooser.Childrens.push_back(&scene.createObject("Alt", &root));
    });
    for (auto* o : scene.roots())
        if (o->name == "LevelProps" && !o->dying()) {
            auto* c = o->getComponent<RandomSpawnOnAwake>();
            for (size_t i = 0; i < c->Childrens.size(); ++i)
                if (c->Childrens[i]->activeSelf()) shown = int(i), ++count;
            o->destroy();
        }
    scene.flushDestroys();
    // Gives -2 when no child or more than one is active, so the caller's check for r >= 0 catches
    // both and also guards its array index.
    return count == 1 ? shown : -2;
}

TEST_F(LevelProps, RandomSpawnShowsExactlyOneAlternative) {
    EXPECT_EQ(choose(scene(), 1), 0);
    int seen[3] = {0, 0, 0};
    for (int k = 0; k < 300; ++k) {
        int r = choose(scene(), 3);
        ASSERT_GE(r, 0);
        ++seen[r];
    }
    for (int s : seen) EXPECT_GT(s, 60);  // each about a third
}

TEST_F(LevelProps, RandomSpawnWithNoEntriesChangesNothing) {
    auto& root = scene().createObject("Empty");
    auto& c = root.addComponent<RandomSpawnOnAwake>();
    EXPECT_TRUE(c.Childrens.empty());
    EXPECT_TRUE(root.activeSelf());
}

}  // namespace
