// The hero's effects on the real level scene wear the level's theme from their first frame:
// the circle blast and the jump splash of a parkour move run into through the pointer.
#include <gtest/gtest.h>

#include <cmath>

#include "core/color.h"
#include "enemies/FieldOfView.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

using ThemedEffects = LevelFixture;

bool sameRgb(Color a, Color b) {
    return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f &&
           std::fabs(a.b - b.b) < 1e-3f;
}

TEST_F(ThemedEffects, AParkourMovesBlastAndSplashShowTheHeroColourFromTheirFirstFrame) {
    random.seed(1);
    GameManager& g = load(20);  // theme 2: the hero is FFC701
    const Color hero = hexToColor("FFC701");
    for (SceneObject* e : g.allEnemies())  // blind: nothing to dodge
        for (FieldOfView* fov : e->getComponents<FieldOfView>()) fov->canIndicateRangeEnemy = false;
    g.StartGame();
    frame();
    SceneObject& piece = *g.ParkourHolder->child(0);
    const Vec2 anchor{270, 700};
    engine->pointer.press(anchor);
    frame();
    int blastFrames = 0, splashFrames = 0, offBlast = 0, offSplash = 0;
    // Until both have shown, then on through the blast's quarter second.
    int after = 20;
    for (int f = 0; f < 60 * 6 && after > 0; ++f) {
        if (blastFrames > 0 && splashFrames > 0) --after;
        Vec3 to = piece.position() - g.Player->position();
        float l = std::sqrt(to.x * to.x + to.z * to.z);
        if (l > 1e-3f) engine->pointer.moveTo({anchor.x + 80 * to.x / l, anchor.y - 80 * to.z / l});
        frame();
        for (auto& o : scene().objects()) {
            if (o->dying() || !o->activeInHierarchy()) continue;
            if (o->name == "CircleBlast (copy)") {
                ++blastFrames;
                auto* sprite = o->getComponentInChildren<SpriteRenderer>(true);
                ASSERT_NE(sprite, nullptr);
                offBlast += !sameRgb(sprite->color, hero);
            }
            if (o->name == "JumpSplash (copy)") {
                ++splashFrames;
                bool off = false;
                for (auto* ps : o->getComponentsInChildren<ParticleSystem>())
                    for (const Particle& p : ps->particles()) off |= !sameRgb(p.color, hero);
                offSplash += off;
            }
        }
    }
    EXPECT_GT(blastFrames, 1);
    EXPECT_GT(splashFrames, 1);
    EXPECT_EQ(offBlast, 0) << "of " << blastFrames << " frames";
    EXPECT_EQ(offSplash, 0) << "of " << splashFrames << " frames";
}

}  // namespace
}  // namespace kr::test
