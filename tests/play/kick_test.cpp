// Runs into enemies on the real level scene (through the parkour pieces in the way), steered by
// dragging the pointer: a kill is one kick with one slow motion, the enemy dies and is reported
// once, and a fallen enemy is no kick target until a retry stands it up again.
#include <gtest/gtest.h>

#include <cmath>

#include "core/random.h"
#include "core/settings_keys.h"
#include "enemies/EnemyManager.h"
#include "enemies/FieldOfView.h"
#include "engine/animation/animator.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "scenes/game_scenes.h"
#include "services/settings_store.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

class Kick : public LevelFixture {
  protected:
    static constexpr float kDt = 1 / 60.f;
    Vec2 anchor{270, 700};
    int kicks = 0;          // entries into the kick state
    float slowSeconds = 0;  // real seconds with the time scale below 1
    float steepest = 0;     // the largest pitch of the hero's facing seen, as |forward.y|
    bool wasKicking = false;

    // Loads `level` with every enemy blind, so the runs are about kicks and not about shots.
    GameManager& start(int level) {
        random.seed(1);  // roaming replays the same way every run
        if (engine->pointer.held()) engine->pointer.release(anchor);
        frame();
        engine->time.timeScale = 1;
        engine->time.physicsStep = 0.02f;
        GameManager& g = load(level);
        for (SceneObject* e : g.allEnemies())
            for (FieldOfView* fov : e->getComponents<FieldOfView>())
                fov->canIndicateRangeEnemy = false;
        g.StartGame();
        frame();
        engine->pointer.press(anchor);
        frame();
        return g;
    }
    SceneObject& hero() { return *gm().Player; }
    Animator& heroAnimator() { return *hero().child(0)->getComponent<Animator>(); }

    // One frame of dragging towards `target` (screen up is world +z), counting kicks.
    void steerTowards(Vec3 target) {
        Vec3 to = target - hero().position();
        float l = std::sqrt(to.x * to.x + to.z * to.z);
        if (l > 1e-4f) engine->pointer.moveTo({anchor.x + 80 * to.x / l, anchor.y - 80 * to.z / l});
        watchedFrame();
    }
    void watchedFrame() {
        frame();
        Animator& a = heroAnimator();
        bool kicking = a.currentStateName() == "Flying Kick" || a.nextStateName() == "Flying Kick";
        if (kicking && !wasKicking) ++kicks;
        wasKicking = kicking;
        if (engine->time.timeScale < 1) slowSeconds += kDt;
        steepest = std::fmax(steepest, std::fabs(hero().forward().y));
    }
    bool runInto(SceneObject& enemy, float seconds = 6) {
        auto* em = enemy.getComponent<EnemyManager>();
        for (float t = 0; t < seconds && !em->isDead; t += kDt) steerTowards(enemy.position());
        return em->isDead;
    }
};

TEST_F(Kick, RunningIntoTheEnemyKillsItOnceAndReportsItOnce) {
    GameManager* gm = &start(1);
    ASSERT_EQ(gm->allEnemies().size(), 1u);
    SceneObject& enemy = *gm->allEnemies()[0];
    ASSERT_TRUE(runInto(enemy));
    for (int i = 0; i < 60; ++i) steerTowards(enemy.position());  // still pushing into the body
    EXPECT_EQ(gm->enemiesStanding(), 0);
    EXPECT_EQ(store.getInt(keys::Coins, 0), 1);
    EXPECT_TRUE(gm->playerHasWon());
    EXPECT_EQ(store.getInt(keys::Level, 0), 2);
}

TEST_F(Kick, AKillIsOneKickWithOneSlowMotion) {
    // The first enemy of each level; where the level goes on after the kill, a second kick
    // queued during the first would play.
    for (int level : {1, 2, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(level);
        kicks = 0;
        slowSeconds = steepest = 0;
        GameManager& g = start(level);
        SceneObject& enemy = *g.allEnemies()[0];
        if (!runInto(enemy)) {
            ADD_FAILURE() << "no kill";
            continue;
        }
        // The finger lifts; long enough for a second kick to start and end, had one been queued.
        engine->pointer.release(anchor);
        for (int i = 0; i < 90; ++i) watchedFrame();
        EXPECT_EQ(kicks, 1);
        // One ramp from 0.15 to 1: about 0.76 s of real time (0.90 when it restarts once).
        EXPECT_NEAR(slowSeconds, 0.76f, 0.05f);
        EXPECT_EQ(engine->time.timeScale, 1.f);
        // The turn towards the enemy stays level: both stand on the same floor.
        EXPECT_LT(steepest, 0.01f);
    }
}

TEST_F(Kick, ADragAwayAsTheKickStartsDoesNotTurnItFromItsEnemy) {
    GameManager& g = start(1);
    SceneObject& enemy = *g.allEnemies()[0];
    auto* em = enemy.getComponent<EnemyManager>();
    for (int i = 0; i < 60 * 6 && !em->isDead && heroAnimator().nextStateName() != "Flying Kick";
         ++i)
        steerTowards(enemy.position());
    ASSERT_EQ(heroAnimator().nextStateName(), "Flying Kick");
    // The finger swings round the other way while the run fades into the kick.
    const Vec3 away = hero().position() * 2.f - enemy.position();
    for (int i = 0; i < 60 && !em->isDead; ++i) steerTowards(away);
    EXPECT_TRUE(em->isDead);
}

TEST_F(Kick, AFallenEnemyIsNoKickTargetUntilARetry) {
    // Level 4 has two enemies, one on each floor: the first is killed, the second keeps the
    // level running while the hero runs away from the body and back through it.
    GameManager& g = start(4);
    ASSERT_EQ(g.allEnemies().size(), 2u);
    SceneObject& first = *g.allEnemies()[0];
    ASSERT_TRUE(runInto(first));
    for (int i = 0; i < 90; ++i) watchedFrame();  // the kick and its slow motion end
    const int kicksForTheKill = kicks;
    ASSERT_EQ(kicksForTheKill, 1);
    const Vec3 body = first.position();
    const Vec3 away = body + Vec3(-3.f, 0, 0.5f);  // clear of the parkour piece near the middle
    for (int i = 0; i < 90; ++i) steerTowards(away);
    ASSERT_GT(distance(hero().position(), body), 2.f);
    slowSeconds = 0;
    for (int i = 0; i < 120; ++i) steerTowards(first.position());
    EXPECT_EQ(kicks, kicksForTheKill);
    EXPECT_EQ(slowSeconds, 0.f);
    EXPECT_FALSE(g.hasGameFinished);

    // A retry stands the enemy up again, and it can be kicked as before.
    engine->pointer.release(anchor);
    g.PlayerKilled();
    for (int i = 0; i < 60; ++i) frame();
    g.ReplayScene();
    frame();
    g.StartGame();
    frame();
    engine->pointer.press(anchor);
    frame();
    kicks = 0;
    ASSERT_TRUE(runInto(first));
    EXPECT_EQ(kicks, 1);
}

}  // namespace
}  // namespace kr::test
