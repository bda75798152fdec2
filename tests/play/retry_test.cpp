// A retry after a loss on the real level scene: hero, enemies, bullets and bombs come back.
#include <gtest/gtest.h>

#include "core/random.h"
#include "core/settings_keys.h"
#include "enemies/Bullet.h"
#include "enemies/EnemyManager.h"
#include "engine/animation/animator.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "objects/bomb.h"
#include "player/PlayerManager.h"
#include "scenes/game_scenes.h"
#include "services/settings_store.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

using Retry = LevelFixture;

TEST_F(Retry, AfterALossHeroEnemiesBulletsAndBombsAreBack) {
    random.seed(1);  // roaming and shots replay the same way every run
    GameManager* gm = &load(3);
    Engine& engine = *this->engine;
    ASSERT_TRUE(gm && gm->Player);
    SceneObject& hero = *gm->Player;
    Vec3 home = hero.position();
    gm->StartGame();
    for (int i = 0; i < 30; ++i) engine.step(1 / 60.f);

    // Every enemy fires once; one bomb is armed; then a blast kills the hero.
    std::vector<ObjectRef> shots;
    for (SceneObject* e : gm->allEnemies()) {
        auto* em = e->getComponent<EnemyManager>();
        em->Shoot();
        ASSERT_FALSE(em->AllBullets.empty());
        shots.push_back(em->AllBullets.back());
    }
    std::vector<bomb*> bombs = engine.activeScene().findComponents<bomb>();
    ASSERT_FALSE(bombs.empty());
    hero.setPosition(bombs[0]->object().position() + Vec3(0, 0, -0.6f));
    for (int i = 0; i < 10 && !bombs[0]->countingDown(); ++i) engine.step(1 / 60.f);
    ASSERT_TRUE(bombs[0]->countingDown());
    hero.getComponent<PlayerManager>()->PlayerInBlastRadius(bombs[0]->object());
    ASSERT_TRUE(gm->hasGameFinished);
    ASSERT_FALSE(gm->playerHasWon());
    for (int i = 0; i < 90; ++i) engine.step(1 / 60.f);

    gm->ReplayScene();
    engine.step(1 / 60.f);
    EXPECT_NEAR(distance(hero.position(), home), 0, 0.05f);
    auto* animator = hero.child(0)->getComponent<Animator>();
    EXPECT_FALSE(animator->getBool("isDead"));
    for (const ObjectRef& b : shots) {
        if (b) {
            EXPECT_FALSE(b->activeInHierarchy());
        }
    }
    for (bomb* b : bombs) {
        EXPECT_TRUE(b->object().activeSelf());
        EXPECT_FALSE(b->countingDown());
        EXPECT_FALSE(b->BombCircle->activeSelf());
    }
    for (SceneObject* e : gm->allEnemies()) {
        auto* em = e->getComponent<EnemyManager>();
        EXPECT_FALSE(em->isDead);
        EXPECT_FALSE(em->foundPlayerCanAttack);
    }
    EXPECT_EQ(gm->enemiesStanding(), int(gm->allEnemies().size()));
    // Nothing of the old attempt explodes later.
    for (int i = 0; i < 200; ++i) engine.step(1 / 60.f);
    EXPECT_TRUE(gm->hasGameFinished);  // the menu: play starts the next attempt
    for (bomb* b : bombs) EXPECT_TRUE(b->object().activeSelf());
}

}  // namespace
}  // namespace kr::test
