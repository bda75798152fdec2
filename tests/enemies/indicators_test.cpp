// The enemy model's animation events reach its enemy: a shot per "EnemyShoot", the ragdoll on
// "EnemyFallDown", and a text with both only fires. The gun stays on the hand.
#include <gtest/gtest.h>

#include "enemies/AnimationIndicators.h"
#include "enemies/EnemyManager.h"
#include "enemies/GunManager.h"
#include "engine/animation/animator.h"
#include "scenes/enemy_templates.h"
#include "tests/play/play_world.h"

namespace kr::test {
namespace {

// Spawns the first enemy template at z = 4 and starts play with two frames stepped. enemy is
// declared before w because members are initialised in that order: a lambda run inside w's
// constructor would otherwise have its result reset to null.
struct EnemyWorld {
    SceneObject* enemy = nullptr;
    PlayWorld w;
    EnemyWorld()
        : w([this](Scene& s, PlayWorld&) {
              enemy = &s.spawn(enemyTemplates().front());
              enemy->setPosition({0, 0, 4});
          }) {
        w.play();
        w.step(2);
    }
    EnemyManager& manager() { return *enemy->getComponent<EnemyManager>(); }
    // The indicators sit on the enemy's first child, the model with the Animator, while the
    // EnemyManager they act on sits on the root.
    AnimationIndicators& indicators() {
        return *enemy->child(0)->getComponent<AnimationIndicators>();
    }
};

TEST(AnimationIndicators, ShootTextFiresOneBulletAndBothTextsOnlyFire) {
    EnemyWorld e;
    size_t before = e.manager().AllBullets.size();
    e.indicators().IndicationTrigger("EnemyShoot");
    EXPECT_EQ(e.manager().AllBullets.size(), before + 1);
    // The shot wins when a text holds both words: the count rises by one and the ragdoll stays
    // inactive.
    e.indicators().IndicationTrigger("EnemyShoot then EnemyFallDown");
    EXPECT_EQ(e.manager().AllBullets.size(), before + 2);
    EXPECT_FALSE(e.manager().RagDollBody->activeSelf());
    e.indicators().IndicationTrigger("something else");
    EXPECT_EQ(e.manager().AllBullets.size(), before + 2);
}

TEST(AnimationIndicators, FallDownTextSwitchesToTheRagdoll) {
    EnemyWorld e;
    e.indicators().IndicationTrigger("EnemyFallDown");
    EXPECT_TRUE(e.manager().RagDollBody->activeSelf());
    EXPECT_FALSE(e.enemy->child(0)->getComponent<Animator>()->enabled());
}

TEST(GunManager, GunFollowsItsPointAfterTheFrame) {
    EnemyWorld e;
    GunManager* gun = nullptr;
    // Takes a GunManager whose object is active in the hierarchy, so a gun that is switched off
    // does not get measured.
    for (auto* g : e.enemy->getComponentsInChildren<GunManager>())
        if (g->object().activeInHierarchy()) gun = g;
    ASSERT_TRUE(gun && gun->ActualGun);
    e.w.step(3);
    EXPECT_NEAR(distance(gun->object().position(), gun->ActualGun->position()), 0, 1e-4f);
    EXPECT_GT(gun->object().position().y, 0.7f);  // at the hand, not at the feet
}

}  // namespace
}  // namespace kr::test
