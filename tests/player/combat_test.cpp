// The hero's kick, slow motion, the two deaths and the reset.
#include <gtest/gtest.h>

#include "common/physics_layers.h"
#include "core/random.h"
#include "engine/animation/animator.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "player/PlayerManager.h"
#include "scenes/bullets.h"
#include "scenes/enemy_templates.h"
#include "tests/play/play_world.h"

namespace kr::test {
namespace {

Animator& heroAnimator(PlayWorld& w) { return *w.hero->child(0)->getComponent<Animator>(); }
PlayerManager& manager(PlayWorld& w) { return *w.hero->getComponent<PlayerManager>(); }
Color bodyColor(PlayWorld& w) {
    return w.hero->child(0)->getComponent<FigureRenderer>()->bodyMaterial->color;
}

size_t countNamed(Scene& s, const std::string& part) {
    size_t n = 0;
    for (auto& o : s.objects())
        if (!o->dying() && o->name.find(part) != std::string::npos) ++n;
    return n;
}

TEST(PlayerManager, BlastSlowMotionStartsAtPointFifteenAndEndsExactlyAtOne) {
    SceneObject* bombObj = nullptr;
    PlayWorld w([&](Scene& s, PlayWorld&) { bombObj = &s.createObject("Bomb"); });
    bombObj->setPosition({3, 0, 0});
    w.play();
    w.step(2);
    manager(w).PlayerInBlastRadius(*bombObj);
    EXPECT_FLOAT_EQ(w.engine.time.timeScale, 0.15f);
    EXPECT_FLOAT_EQ(w.engine.time.physicsStep, 0.15f * 0.02f);
    double start = w.engine.time.gameTime();
    ASSERT_TRUE(w.stepUntil([&] { return w.engine.time.timeScale >= 1; }, 3));
    EXPECT_EQ(w.engine.time.timeScale, 1.f);
    EXPECT_EQ(w.engine.time.physicsStep, 0.02f);
    EXPECT_NEAR(w.engine.time.gameTime() - start, 0.34, 0.03);
    // Facing the bomb, dead by the blast: no skull, no grey.
    EXPECT_NEAR(wrapAngle(w.hero->eulerAngles().y), 90, 0.5f);
    EXPECT_TRUE(heroAnimator(w).getBool("isDead"));
    EXPECT_TRUE(w.gm->hasGameFinished);
    EXPECT_FALSE(manager(w).deadByBullet());
    EXPECT_EQ(countNamed(*w.scene, "Skull"), 0u);
    Color before = bodyColor(w);
    w.step(60);
    EXPECT_EQ(bodyColor(w), before);
}

// A bullet from the type-0 template at chest height, `offset` from the hero and flying at it.
SceneObject& fireAt(PlayWorld& w, Vec3 offset) {
    SceneObject& b = w.scene->spawn(bulletTemplate(0));
    Vec3 chest = w.hero->position() + Vec3(0, 1, 0);
    b.setPosition(chest + offset);
    b.setRotation(lookRotation(normalize(-offset)));
    return b;
}

TEST(PlayerManager, BulletKillsOnlyWhileTheLevelRuns) {
    PlayWorld w;
    w.step(3);
    fireAt(w, {0, 0, 1.5f});
    w.step(60);
    EXPECT_EQ(countNamed(*w.scene, "Bullet"), 0u);  // burst on the hero
    EXPECT_FALSE(manager(w).deadByBullet());
    EXPECT_FALSE(heroAnimator(w).getBool("isDead"));

    w.play();
    fireAt(w, {0, 0, 1.5f});
    ASSERT_TRUE(w.stepUntil([&] { return manager(w).deadByBullet(); }, 2));
    EXPECT_TRUE(w.gm->hasGameFinished);
    EXPECT_FALSE(w.gm->playerHasWon());
    EXPECT_TRUE(heroAnimator(w).getBool("isDead"));
    EXPECT_EQ(countNamed(*w.scene, "Skull"), 1u);
    EXPECT_EQ(w.engine.time.timeScale, 1.f);  // no slow motion for a shot
}

TEST(PlayerManager, BulletDeathGreysTheBodyAndResetRestoresIt) {
    PlayWorld w;
    w.play();
    w.step(2);
    Color initial = w.hero->child(0)->getComponent<FigureRenderer>()->bodyMaterial->color;
    Vec3 home = w.hero->position();
    fireAt(w, {1.5f, 0, 0});
    ASSERT_TRUE(w.stepUntil([&] { return manager(w).deadByBullet(); }, 2));
    w.step(60);  // one second of game time
    Color grey = bodyColor(w);
    EXPECT_NEAR(grey.r, 0.5283f, 0.05f);
    EXPECT_NEAR(grey.b, 0.5283f, 0.05f);
    // Pushed after the death (seen on a retry): the new try must not start in flight.
    w.hero->getComponent<Rigidbody>()->setVelocity({-15, 17, 33});
    w.step(1);
    w.hero->setPosition(home + Vec3(2, 0, 3));
    manager(w).ResetPlayer();
    EXPECT_EQ(bodyColor(w), initial);
    EXPECT_FALSE(manager(w).deadByBullet());
    EXPECT_NEAR(w.hero->position().x, home.x, 1e-4f);
    EXPECT_NEAR(w.hero->position().z, home.z, 1e-4f);
    EXPECT_FALSE(heroAnimator(w).getBool("isDead"));
    w.step(10);
    EXPECT_FALSE(heroAnimator(w).isInState("Death"));
    EXPECT_NEAR(w.hero->position().x, home.x, 0.05f);
    EXPECT_NEAR(w.hero->position().y, home.y, 0.05f);
    EXPECT_NEAR(w.hero->position().z, home.z, 0.05f);
}

// An enemy standing at `at`: its body on the enemy layer and the enemies' kick volume.
SceneObject& enemyBody(Scene& s, PlayWorld& pw, Vec3 at) {
    SceneObject& e = pw.box(s, "Enemy", at, {0.6f, 1.8f, 0.6f});
    e.getComponent<BoxCollider>()->center = {0, 0.9f, 0};
    e.tag = "Enemy";
    e.layer = level_layers::Enemy;
    addKickVolume(s, e, 1.8f);
    return e;
}

TEST(PlayerManager, RunningIntoAnEnemyKicksWithSlowMotionBeforeTouchingIt) {
    SceneObject* enemy = nullptr;
    PlayWorld w([&](Scene& s, PlayWorld& pw) { enemy = &enemyBody(s, pw, {0.4f, 0, 3}); });
    w.play();
    w.engine.pointer.press({270, 480});
    ASSERT_TRUE(w.stepUntil([&] { return heroAnimator(w).isInState("Flying Kick"); }, 2));
    EXPECT_LT(w.hero->position().z, 3 - 0.3f - kHeroRadius);  // the body has not reached it yet
    w.step();
    EXPECT_LT(w.engine.time.timeScale, 1.f);
    // Turned to face the kicked enemy.
    Vec3 to = normalize(enemy->position() - w.hero->position());
    EXPECT_GT(dot(w.hero->forward(), to), 0.99f);
    ASSERT_TRUE(w.stepUntil([&] { return w.engine.time.timeScale >= 1; }, 3));
    EXPECT_EQ(w.engine.time.physicsStep, 0.02f);
}

TEST(PlayerManager, ASecondKickVolumeEnteredDuringTheKickQueuesNoSecondKick) {
    // Two enemies side by side: the run enters the second volume while fading into the kick.
    PlayWorld w([&](Scene& s, PlayWorld& pw) {
        enemyBody(s, pw, {0.5f, 0, 3});
        enemyBody(s, pw, {-0.5f, 0, 3.1f});
    });
    w.play();
    w.engine.pointer.press({270, 480});
    int kicks = 0;
    bool was = false;
    for (int f = 0; f < 60 * 3; ++f) {
        w.step();
        bool now = heroAnimator(w).isInState("Flying Kick");
        kicks += now && !was;
        was = now;
    }
    EXPECT_EQ(kicks, 1);
}

TEST(PlayerManager, IdleHeroWithAnEnemyInKickRangeDoesNotKick) {
    PlayWorld w([&](Scene& s, PlayWorld& pw) { enemyBody(s, pw, {0, 0, 0.85f}); });
    w.play();
    w.step(30);
    EXPECT_TRUE(heroAnimator(w).isInState("Idle"));
    EXPECT_EQ(w.engine.time.timeScale, 1.f);
}

// Answers the level number; the hero reads it when it is created.
struct LevelStore : SettingsStore {
    int level = 0;
    int32_t getInt(const std::string& k, int32_t d) override { return k == "Level" ? level : d; }
    void setInt(const std::string&, int32_t) override {}
    std::string getString(const std::string&, const std::string& d) override { return d; }
    void setString(const std::string&, const std::string&) override {}
};

struct StyleCase {
    int level;
    const char* piece;
    bool mayVary;
};

TEST(PlayerManager, ParkourStyleVariesOnlyFromItsLevel) {
    const StyleCase cases[] = {
        {10, "Flip", false}, {11, "Flip", true}, {11, "Slide", false}, {21, "Slide", true}};
    for (const StyleCase& c : cases) {
        LevelStore store;
        store.level = c.level;
        Random random(7);
        Services services;
        services.settings = &store;
        services.random = &random;
        // Trigger volumes of parkour pieces along the run, far enough apart for each move to end.
        PlayWorld w(
            [&](Scene& s, PlayWorld& pw) {
                for (int i = 0; i < 8; ++i)
                    pw.box(s, c.piece, {0, 0.8f, 3.f + 5.f * float(i)}, {2, 1.6f, 0.6f}, true).tag =
                        "Parkour";
            },
            {}, services);
        w.play();
        w.engine.pointer.press({270, 480});
        bool sawOne = false;
        int moves = 0;
        std::string last;
        for (int f = 0; f < 60 * 9; ++f) {
            w.step();
            sawOne |= heroAnimator(w).getInteger("Style") == 1;
            std::string now = heroAnimator(w).currentStateName();
            if (now != last && now != "mixamo_com" && now != "Idle") ++moves;
            last = now;
        }
        EXPECT_GE(moves, 6) << c.piece << " at level " << c.level;
        EXPECT_EQ(sawOne, c.mayVary) << c.piece << " at level " << c.level;
    }
}

}  // namespace
}  // namespace kr::test
