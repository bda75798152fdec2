// A run into the enemy on the real level scene (through the parkour pieces in the way): the
// enemy dies once and is reported once, however long the hero keeps pushing into it.
#include <gtest/gtest.h>

#include <cmath>

#include "core/random.h"
#include "core/settings_keys.h"
#include "enemies/EnemyManager.h"
#include "enemies/FieldOfView.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "scenes/game_scenes.h"
#include "services/settings_store.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

using Kick = LevelFixture;

TEST_F(Kick, RunningIntoTheEnemyKillsItOnceAndReportsItOnce) {
    random.seed(1);  // roaming and shots replay the same way every run
    GameManager* gm = &load(1);
    Engine& engine = *this->engine;
    ASSERT_EQ(gm->allEnemies().size(), 1u);
    SceneObject& enemy = *gm->allEnemies()[0];
    SceneObject& hero = *gm->Player;
    // Blind, so that the run is about the kick and not about dodging its shots.
    for (FieldOfView* fov : enemy.getComponents<FieldOfView>()) fov->canIndicateRangeEnemy = false;
    gm->StartGame();
    engine.step(1 / 60.f);

    // Drag from the touch-down point in the enemy's direction (screen up is world +z).
    Vec2 anchor{270, 700};
    engine.pointer.press(anchor);
    engine.step(1 / 60.f);
    for (int i = 0; i < 60 * 4 && !enemy.getComponent<EnemyManager>()->isDead; ++i) {
        Vec3 to = enemy.position() - hero.position();
        float l = std::sqrt(to.x * to.x + to.z * to.z);
        engine.pointer.moveTo({anchor.x + 80 * to.x / l, anchor.y - 80 * to.z / l});
        engine.step(1 / 60.f);
    }
    ASSERT_TRUE(enemy.getComponent<EnemyManager>()->isDead);
    for (int i = 0; i < 60; ++i) engine.step(1 / 60.f);  // still pushing into the body
    EXPECT_EQ(gm->enemiesStanding(), 0);
    EXPECT_EQ(store.getInt(keys::Coins, 0), 1);
    EXPECT_TRUE(gm->playerHasWon());
    EXPECT_EQ(store.getInt(keys::Level, 0), 2);
}

}  // namespace
}  // namespace kr::test
