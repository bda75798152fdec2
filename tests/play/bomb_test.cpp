// The bomb's countdown and blast volume, and the one-shot effects that end themselves.
#include "objects/bomb.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/sprite_renderer.h"
#include "objects/Boom.h"
#include "objects/SpriteCircle.h"
#include "player/PlayerManager.h"
#include "scenes/bomb_template.h"
#include "scenes/effects.h"
#include "tests/play/play_world.h"

namespace kr::test {
namespace {

// Matches `part` anywhere in the name and skips objects already marked as dying, which can still
// be in the scene's list.
size_t countNamed(Scene& s, const std::string& part) {
    size_t n = 0;
    for (auto& o : s.objects())
        if (!o->dying() && o->name.find(part) != std::string::npos) ++n;
    return n;
}

// Keep bombObj declared before w: members are initialised in that order, so the other way round
// its nullptr initialiser would wipe a pointer stored by the spawn lambda while w was being
// constructed.
struct BombWorld {
    SceneObject* bombObj = nullptr;
    PlayWorld w;
    // The hero stands 1.4 units in front of the bomb's body, inside its blast volume.
    explicit BombWorld(float heroZ = -1.4f)
        : w([this](Scene& s, PlayWorld&) {
              bombObj = &s.spawn(bombTemplate());
              bombObj->setPosition({0, 0.35f, 0});
          }) {
        w.hero->setPosition({0, 0, heroZ});
        w.play();
    }
    bomb& b() { return *bombObj->getComponent<bomb>(); }
    // Bumps the bomb: a short run into its body from the south.
    void bump() {
        // The result of stepUntil is dropped, so callers check countingDown() themselves. The hero
        // is left beside the bomb, and each test then moves it to where the blast should find it.
        w.hero->setPosition({0, 0, -0.6f});
        w.stepUntil([&] { return b().countingDown(); }, 1);
    }
};

TEST(Bomb, IdleBombHidesItsCircleAndCountsTheHeroInItsVolume) {
    BombWorld bw;
    bw.w.step(3);
    SceneObject* circle = bw.b().BombCircle.get();
    ASSERT_TRUE(circle);
    EXPECT_FALSE(circle->activeSelf());
    EXPECT_EQ(circle->localScale(), Vec3::zero());
    EXPECT_TRUE(bw.b().heroInside());
    EXPECT_FALSE(bw.b().countingDown());  // inside the volume is not a bump
}

TEST(Bomb, BumpedBombExplodesAfterAboutTwoPointTwoEightSecondsAndKillsTheHeroInside) {
    BombWorld bw;
    bw.w.step(2);
    // The clock starts before the bump, so the measured time includes the few steps the hero needs
    // to touch the bomb; the 0.08 tolerance, nearly five frames, leaves room for them.
    double start = bw.w.engine.time.gameTime();
    bw.bump();
    ASSERT_TRUE(bw.b().countingDown());
    EXPECT_TRUE(bw.b().BombCircle->activeSelf());
    bw.w.hero->setPosition({0, 0, -1.4f});  // steps back, still inside
    // The bomb switching its own object off is the sign that it has exploded; the limit of 4 is
    // well above the expected 137 / 60 = 2.28.
    ASSERT_TRUE(bw.w.stepUntil([&] { return !bw.bombObj->activeSelf(); }, 4));
    double took = bw.w.engine.time.gameTime() - start;
    EXPECT_NEAR(took, 137.0 / 60.0, 0.08);
    EXPECT_EQ(countNamed(*bw.w.scene, "Blast"), 1u);
    EXPECT_TRUE(bw.w.gm->hasGameFinished);
    EXPECT_LT(bw.w.engine.time.timeScale, 1.f);  // the blast's slow motion
}

TEST(Bomb, HeroThatRunsOutOfTheVolumeSurvivesTheBlast) {
    BombWorld bw;
    bw.w.step(2);
    bw.bump();
    ASSERT_TRUE(bw.b().countingDown());
    // At 4 units even the near side of the hero's body, 3.7 away, is beyond the blast.
    bw.w.hero->setPosition({0, 0, -4});
    ASSERT_TRUE(bw.w.stepUntil([&] { return !bw.bombObj->activeSelf(); }, 4));
    EXPECT_FALSE(bw.w.gm->hasGameFinished);
    EXPECT_EQ(countNamed(*bw.w.scene, "Blast"), 1u);
}

// The blast volume reaches 2 units from the bomb's centre: the hero's body (radius 0.3) a fifth
// of a unit inside it dies, a fifth outside it lives.
TEST(Bomb, TheBlastReachesTwoUnitsFromTheBomb) {
    // With a radius of 0.3 the hero stands at -2.1 or -2.5, so the near side of its body is 1.8 or
    // 2.2 units from the bomb.
    const struct {
        float heroZ;
        bool dies;
    } cases[] = {{-(2.f + kHeroRadius - 0.2f), true}, {-(2.f + kHeroRadius + 0.2f), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heroZ);
        // Each case needs a fresh world, as the explosion switches the bomb off and a death leaves
        // hasGameFinished set.
        BombWorld bw;
        bw.w.step(2);
        bw.bump();
        ASSERT_TRUE(bw.b().countingDown());
        bw.w.hero->setPosition({0, 0, c.heroZ});
        ASSERT_TRUE(bw.w.stepUntil([&] { return !bw.bombObj->activeSelf(); }, 4));
        EXPECT_EQ(bw.w.gm->hasGameFinished, c.dies);
    }
}

// The pulsing ring shows the blast's reach: at the end of a pulse it is drawn 2 units round.
TEST(Bomb, TheCountdownRingGrowsToTheBlastsReach) {
    BombWorld bw;
    bw.w.step(2);
    bw.bump();
    ASSERT_TRUE(bw.b().countingDown());
    bw.w.hero->setPosition({0, 0, -5});
    SceneObject& circle = *bw.b().BombCircle.get();
    auto* sprite = circle.getComponent<SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    float widest = 0;
    // The ring is sampled once a step until the bomb goes off, and the time limit ends the loop if
    // it never does. Half the sprite's width times its world scale is the radius as drawn.
    while (bw.bombObj->activeSelf() && bw.w.engine.time.gameTime() < 10) {
        bw.w.step();
        if (circle.activeInHierarchy())
            widest = std::max(widest, sprite->size.x * 0.5f * circle.lossyScale().x);
    }
    EXPECT_NEAR(widest, 2.f, 0.04f);
}

TEST(Bomb, ResetDuringACountdownStopsItAndAfterABlastBringsTheBombBack) {
    BombWorld bw;
    bw.w.step(2);
    bw.bump();
    bw.w.hero->setPosition({0, 0, -5});
    bw.w.step(30);
    bw.b().ResetBomb();
    EXPECT_FALSE(bw.b().BombCircle->activeSelf());
    EXPECT_EQ(bw.b().BombCircle->localScale(), Vec3::zero());
    // 180 steps are more than the 137 frames of a full countdown, so one that had survived the
    // reset would have exploded by now.
    bw.w.step(60 * 3);
    EXPECT_TRUE(bw.bombObj->activeSelf());
    EXPECT_EQ(countNamed(*bw.w.scene, "Blast"), 0u);

    // The second bump shows that a bomb reset in mid-countdown can be set off again.
    bw.bump();
    bw.w.hero->setPosition({0, 0, -5});
    ASSERT_TRUE(bw.w.stepUntil([&] { return !bw.bombObj->activeSelf(); }, 4));
    bw.b().ResetBomb();
    EXPECT_TRUE(bw.bombObj->activeSelf());
    // The hero was moved 5 units away before the blast, so the revived bomb must not still count
    // it as inside.
    EXPECT_FALSE(bw.b().heroInside());
    EXPECT_FALSE(bw.b().countingDown());
}

TEST(Effects, BoomStartsAtScaleZeroAndEndsAfterAboutAFifthOfASecond) {
    PlayWorld w;
    w.step();
    SceneObject& boom = w.scene->spawn(hitEffectTemplate());
    SceneObject* ball = boom.child(0);
    ASSERT_TRUE(ball && ball->getComponent<Boom>());
    EXPECT_EQ(ball->localScale(), Vec3::zero());
    // The reference turns false once the ball is destroyed, so it can be polled where a raw
    // pointer would dangle.
    ObjectRef ref = ball;
    double start = w.engine.time.gameTime();
    ASSERT_TRUE(w.stepUntil([&] { return !ref; }, 1));
    // The end can only be noticed on a whole step, hence a tolerance of one and a half frames.
    EXPECT_NEAR(w.engine.time.gameTime() - start, 0.2, 1.5 / 60);
}

TEST(Effects, SpriteCircleShowsASmallCircleFirstAndEndsAfterAQuarterSecond) {
    PlayWorld w;
    w.step();
    SceneObject& ring = w.scene->spawn(circleBlastTemplate());
    // Checked before the first step after spawning: unlike Boom's ball, the ring must already have
    // some size, or its first frame would show nothing.
    EXPECT_GT(ring.localScale().x, 0.f);
    EXPECT_LT(ring.localScale().x, 0.2f);
    EXPECT_LT(ring.getComponent<SpriteRenderer>()->color.a, 1.f);
    ObjectRef ref = &ring;
    double start = w.engine.time.gameTime();
    ASSERT_TRUE(w.stepUntil([&] { return !ref; }, 1));
    EXPECT_NEAR(w.engine.time.gameTime() - start, 0.25, 1.5 / 60);
}

TEST(Effects, EveryEffectEndsItself) {
    const std::pair<const char*, Template> effects[] = {
        {"blood", bloodTemplate()},
        {"real blood", realBloodTemplate()},
        {"punch", punchTemplate()},
        {"coin", coinTemplate()},
        {"skull", skullTemplate()},
        {"blast", blastTemplate()},
        {"jump splash", jumpSplashTemplate()},
        {"circle", circleBlastTemplate()},
        {"muzzle", muzzleFlashTemplate()},
        {"hit", hitEffectTemplate()},
        {"trail", bulletTrailTemplate()},
    };
    for (const auto& [what, t] : effects) {
        PlayWorld w;
        w.step();
        // Counting objects instead of following one reference also catches children or helpers an
        // effect leaves behind. The count must first rise, or an effect that spawned nothing would
        // pass.
        size_t before = w.scene->objectCount();
        w.scene->spawn(t);
        EXPECT_GT(w.scene->objectCount(), before) << what;
        w.step(60 * 3);
        EXPECT_EQ(w.scene->objectCount(), before) << what << " is still there";
    }
}

}  // namespace
}  // namespace kr::test
