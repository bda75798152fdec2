// The field stays in view on the real level scene: HUD plates see-through over a figure,
// scenery nearer the camera than the hero faded.
#include "scenes/field_view.h"

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/ui_image.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

struct FieldView : LevelFixture {
    // The ground point drawn at a screen point.
    Vec3 groundUnder(Vec2 screenPoint) {
        auto* cam = scene().mainCamera()->getComponent<Camera>();
        Ray r = cam->screenPointToRay(screenPoint, engine->screenSize);
        // Follows the ray to height 0: from a height of 10 with a downward slope of -0.5 the
        // distance is 10 / 0.5 = 20. The ray must point downwards, as a level one would divide by
        // zero.
        return r.origin + r.direction * (-r.origin.y / r.direction.y);
    }
};

TEST_F(FieldView, AHudPlateTurnsSeeThroughWhileAnEnemyStandsBehindIt) {
    load(3);
    run(2.5f);  // the camera settles on the hero
    struct Plate {
        const char* back;
        const char* text;
    };
    for (Plate p : {Plate{"LevelBack", "LevelText"}, Plate{"CoinsBack", "CoinsCount"}}) {
        SCOPED_TRACE(p.back);
        auto& back = widget<UIImage>(p.back);
        auto& text = widget<UILabel>(p.text);
        SceneObject* enemy = gm().allEnemies().front();
        const Vec3 home = enemy->position();
        // Aims 10 pixels below the plate's centre, so the enemy's feet are behind the plate.
        Vec3 behind = groundUnder(screenRectOf(*engine, back).center() + Vec2{0, 10});
        // The enemy is put back before each frame so that its own movement cannot carry it away,
        // and forty frames give the fade time to settle.
        for (int i = 0; i < 40; ++i) {
            enemy->setPosition(behind);
            frame();
        }
        EXPECT_NEAR(back.opacity, kSeeThroughOpacity, 0.01f);
        EXPECT_NEAR(text.opacity, kSeeThroughOpacity, 0.01f);
        enemy->setPosition(home);
        // Once the enemy is home, half a second must bring both plate and text back to exactly 1,
        // not just close to it.
        run(0.5f);
        EXPECT_FLOAT_EQ(back.opacity, 1.f);
        EXPECT_FLOAT_EQ(text.opacity, 1.f);
    }
}

TEST_F(FieldView, TreesNearerTheCameraThanTheHeroFadeAndTheOthersStay) {
    load(12);
    run(2.5f);
    SceneObject* camObj = scene().mainCamera();
    Vec3 eye = camObj->position(), fwd = camObj->forward();
    float heroDepth = dot(gm().Player->position() - eye, fwd);
    // Counted so that the test cannot pass on a level where no tree falls on one of the two sides.
    int near = 0, far = 0;
    for (SceneObject* tree : gm().AmbienceHolder->children()) {
        if (tree->dying()) continue;
        // Depth is measured along the camera's view direction, as for the hero, so a tree far to
        // the side is not taken as farther away.
        float depth = dot(tree->position() - eye, fwd);
        for (SceneObject* part : tree->children()) {
            auto* m = part->getComponent<MeshRenderer>();
            if (!m) continue;
            // Trees close to the hero's depth are left unchecked: with the hero at 10, those below
            // 8 must be faded and those above 11 fully opaque.
            if (depth < heroDepth - 2.f) {
                EXPECT_NEAR(m->opacity, kFadedSceneryOpacity, 0.01f) << tree->name;
                ++near;
            } else if (depth > heroDepth + 1.f) {
                EXPECT_EQ(m->opacity, 1.f) << tree->name;
                ++far;
            }
        }
    }
    EXPECT_GT(near, 0);
    EXPECT_GT(far, 0);
}

}  // namespace
}  // namespace kr::test
