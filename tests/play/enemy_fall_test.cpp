// A killed enemy reads as fallen: the standing model (with its gun) hides while the ragdoll lies
// on the ground in the same body colour, and a retry stands it up again.
#include <gtest/gtest.h>

#include "core/random.h"
#include "core/settings_keys.h"
#include "enemies/EnemyManager.h"
#include "enemies/FieldOfView.h"
#include "engine/render/figure_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "scenes/game_scenes.h"
#include "services/settings_store.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

using EnemyFall = LevelFixture;

TEST_F(EnemyFall, TheDeadEnemyLiesFlatInsteadOfStandingAndARetryStandsItUp) {
    random.seed(1);
    GameManager* gm = &load(3);  // more than one enemy: the kill does not end the level
    Engine& engine = *this->engine;
    ASSERT_GE(gm->allEnemies().size(), 2u);
    SceneObject& enemy = *gm->allEnemies()[0];
    auto* em = enemy.getComponent<EnemyManager>();
    for (SceneObject* e : gm->allEnemies())
        for (FieldOfView* fov : e->getComponents<FieldOfView>()) fov->canIndicateRangeEnemy = false;
    SceneObject* model = enemy.child(0);
    SceneObject* ragdoll = em->RagDollBody;
    ASSERT_TRUE(model && ragdoll);
    auto* lying = ragdoll->getComponent<FigureRenderer>();
    ASSERT_NE(lying, nullptr);
    gm->StartGame();
    engine.step(1 / 60.f);
    ASSERT_TRUE(model->activeInHierarchy());
    ASSERT_FALSE(ragdoll->activeSelf());

    // The hero runs into the enemy's body.
    SceneObject& hero = *gm->Player;
    for (int i = 0; i < 120 && !em->isDead; ++i) {
        hero.setPosition(enemy.position() + Vec3(0, 0, -0.5f));
        engine.step(1 / 60.f);
    }
    ASSERT_TRUE(em->isDead);
    for (int i = 0; i < 120; ++i) engine.step(1 / 60.f);  // the freed body settles; grey fades in

    EXPECT_FALSE(model->activeInHierarchy());  // no frozen standing figure, no floating gun
    EXPECT_TRUE(ragdoll->activeInHierarchy());
    const float ground = enemy.position().y;
    EXPECT_LT(lying->jointPosition(Head).y - ground, 0.6f);
    EXPECT_LT(lying->jointPosition(Hips).y - ground, 0.6f);
    EXPECT_GT(distance(lying->jointPosition(Head), lying->jointPosition(LeftLowerLeg)), 0.8f);
    EXPECT_EQ(lying->bodyMaterial, em->skinnedMeshRenderer->bodyMaterial);  // greys with the body
    EXPECT_LT(lying->bodyMaterial->color.r, 0.8f);

    // Lose and retry: the enemy stands again and the ragdoll is gone.
    gm->PlayerKilled();
    for (int i = 0; i < 90; ++i) engine.step(1 / 60.f);
    gm->ReplayScene();
    engine.step(1 / 60.f);
    EXPECT_FALSE(em->isDead);
    EXPECT_TRUE(model->activeInHierarchy());
    EXPECT_FALSE(ragdoll->activeInHierarchy());
    int gunsShown = 0;
    for (SceneObject* g : em->Guns) gunsShown += g->activeInHierarchy() ? 1 : 0;
    EXPECT_EQ(gunsShown, 1);
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

// The next level is loaded over fallen enemies: tearing their ragdolls down touches nothing
// that is already gone.
TEST_F(EnemyFall, AWonLevelReloadsOverItsFallenEnemies) {
    random.seed(1);
    GameManager* gm = &load(1);
    Engine& engine = *this->engine;
    ASSERT_EQ(gm->allEnemies().size(), 1u);
    SceneObject& enemy = *gm->allEnemies()[0];
    auto* em = enemy.getComponent<EnemyManager>();
    for (FieldOfView* fov : enemy.getComponents<FieldOfView>()) fov->canIndicateRangeEnemy = false;
    gm->StartGame();
    engine.step(1 / 60.f);
    for (int i = 0; i < 120 && !em->isDead; ++i) {
        gm->Player->setPosition(enemy.position() + Vec3(0, 0, -0.5f));
        engine.step(1 / 60.f);
    }
    ASSERT_TRUE(em->isDead);
    ASSERT_TRUE(em->RagDollBody->activeInHierarchy());
    for (int i = 0; i < 60; ++i) engine.step(1 / 60.f);
    ASSERT_TRUE(gm->playerHasWon());
    gm->ReplayScene();  // the next level's scene
    for (int i = 0; i < 5; ++i) engine.step(1 / 60.f);
    auto* next = engine.activeScene().mainCameraComponent<GameManager>();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(store.getInt(keys::Level, 0), 2);
    for (SceneObject* e : next->allEnemies()) EXPECT_TRUE(e->child(0)->activeSelf());
}

}  // namespace
}  // namespace kr::test
