// LevelEnemies on the real level: death on a real contact with the hero, the retry back to the
// start state, and roaming on the navigation surface.
#include <algorithm>
#include <ostream>
#include <string>

#include "enemies/EnemyManager.h"
#include "enemies/FieldOfView.h"
#include "engine/animation/animator.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "objects/FloorManager.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

class LevelEnemies : public LevelFixture {
  protected:
    int countNamed(const std::string& prefix) {
        int n = 0;
        for (auto& o : scene().objects())
            if (!o->dying() && o->name.rfind(prefix, 0) == 0) ++n;
        return n;
    }
};

TEST_F(LevelEnemies, RegisterThemselvesInCreationOrder) {
    GameManager& m = load(12);
    ASSERT_EQ(m.allEnemies().size(), 6u);
    for (auto* e : m.allEnemies()) {
        auto* em = e->getComponent<EnemyManager>();
        EXPECT_EQ(em->gameManager, &m);
        EXPECT_NE(em->agent, nullptr);
        EXPECT_NE(em->animator, nullptr);
        EXPECT_FALSE(em->enabled());  // dormant until the level starts
        EXPECT_NE(e->tag.find("Enemy"), std::string::npos);
        EXPECT_EQ(e->getComponents<CapsuleCollider>().size(), 2u);
    }
}

TEST_F(LevelEnemies, DieOnceOnARealContactWithTheHero) {
    GameManager& m = load(1);
    click("PlayButton");
    SceneObject* enemy = m.allEnemies().front();
    auto* em = enemy->getComponent<EnemyManager>();
    const int coins = countNamed("Coin");
    // Put the hero right next to the enemy and let physics find the touch.
    m.Player->setPosition(enemy->position() + Vec3{-0.55f, 0, 0});
    for (int i = 0; i < 20 && !em->isDead; ++i) frame();
    ASSERT_TRUE(em->isDead);
    EXPECT_TRUE(em->RagDollBody->activeSelf());
    EXPECT_FALSE(em->viewObject->activeSelf());
    EXPECT_FALSE(em->circularMark->activeSelf());
    EXPECT_FALSE(em->agent->enabled());
    EXPECT_FALSE(em->animator->enabled());
    EXPECT_FALSE(enemy->getComponents<CapsuleCollider>()[1]->enabled());
    EXPECT_TRUE(enemy->getComponents<CapsuleCollider>()[0]->enabled());
    for (auto* fov : enemy->getComponents<FieldOfView>()) EXPECT_FALSE(fov->enabled());
    EXPECT_EQ(enemy->getComponent<Rigidbody>()->constraints, 0u);
    EXPECT_EQ(countNamed("Coin"), coins + 1);
    EXPECT_EQ(countNamed("Blood"), 1);
    EXPECT_EQ(countNamed("CartoonPunch"), 1);
    EXPECT_EQ(countNamed("RealBlood"), 1);
    EXPECT_GT(length(enemy->getComponent<Rigidbody>()->velocity()), 0.5f);  // the death impulse
    EXPECT_TRUE(em->animator->getBool("isDead"));
    EXPECT_NE(
        std::count(haptics.played().begin(), haptics.played().end(), HapticKind::MediumImpact), 0);
    EXPECT_EQ(m.enemiesStanding(), 0);  // EnemyKilled ran once
    EXPECT_TRUE(m.hasGameFinished);
    EXPECT_EQ(store.getInt(keys::Coins), 1);
    // Further contacts in the next steps change nothing.
    run(0.2f);
    EXPECT_EQ(m.enemiesStanding(), 0);
    EXPECT_EQ(store.getInt(keys::Coins), 1);
    // Fallen off the world: frozen where it is.
    enemy->setPosition({0, -600, 0});
    frame();
    EXPECT_EQ(enemy->getComponent<Rigidbody>()->constraints, constraints::kFreezeAll);
}

TEST_F(LevelEnemies, ADeadBodyPassesThroughTheHeroInsteadOfThrowingIt) {
    GameManager& m = load(1);
    click("PlayButton");
    SceneObject* enemy = m.allEnemies().front();
    auto* em = enemy->getComponent<EnemyManager>();
    m.Player->setPosition(enemy->position() + Vec3{-0.55f, 0, 0});
    for (int i = 0; i < 20 && !em->isDead; ++i) frame();
    ASSERT_TRUE(em->isDead);
    // The body, thrown by the kick, comes down at the hero standing beside it.
    auto* heroBody = m.Player->getComponent<Rigidbody>();
    auto* body = enemy->getComponent<Rigidbody>();
    const Vec3 hero = m.Player->position();
    enemy->setPosition(hero + Vec3{1.2f, 0.4f, 0});
    body->setVelocity({-8, 1, 0});
    float fastest = 0;
    for (int i = 0; i < 30; ++i) {
        frame();
        fastest = std::max(fastest, length(heroBody->velocity()));
    }

    EXPECT_LT(fastest, 3.f);
    EXPECT_GT(m.Player->position().y, -0.5f);
}

TEST_F(LevelEnemies, DormantEnemyTouchedByTheHeroStillDies) {
    GameManager& m = load(1);  // the menu: the enemy has not been woken
    SceneObject* enemy = m.allEnemies().front();
    auto* em = enemy->getComponent<EnemyManager>();
    ASSERT_FALSE(em->enabled());
    m.Player->setPosition(enemy->position() + Vec3{-0.55f, 0, 0});
    for (int i = 0; i < 20 && !em->isDead; ++i) frame();
    EXPECT_TRUE(em->isDead);
    EXPECT_EQ(m.enemiesStanding(), 0);
}

TEST_F(LevelEnemies, PushedOutOfAParkourPieceItStandsIn) {
    GameManager& m = load(1);
    m.ParkourHolder->setActive(false);
    SceneObject* enemy = m.allEnemies().front();
    const Vec3 start = enemy->position();
    SceneObject& block = scene().createObject("FlipTestBlock");
    block.tag = "Parkour";
    block.layer = layers::nameToLayer("Parkour");
    block.setPosition(start + Vec3{0.4f, 0.9f, 0});
    block.addComponent<BoxCollider>().size = {0.6f, 1.8f, 0.6f};
    run(0.3f);
    // Away from the piece: along -x, the side the enemy stands on.
    EXPECT_LT(enemy->position().x, start.x - 0.05f);
}

// Level 1 without its parkour pieces: the one enemy and the hero on an open floor.
class LevelEnemiesOpenFloor : public LevelEnemies {
  protected:
    SceneObject* enemy = nullptr;
    EnemyManager* em = nullptr;
    void SetUp() override {
        LevelEnemies::SetUp();
        GameManager& m = load(1);
        m.ParkourHolder->setActive(false);
        click("PlayButton");
        enemy = m.allEnemies().front();
        em = enemy->getComponent<EnemyManager>();
        // Straight behind the enemy's spot and beyond its sight, so only the test alerts it.
        m.Player->setPosition({3.25f, 0, -4.4f});
    }
};

// A parkour piece across the line from the enemy to the hero: a low flip box on the floor, or
// a raised slide bar that a figure runs under but that still stands between their bodies.
struct BlockCase {
    const char* name;
    Vec3 center;
    Vec3 size;
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class ChasePiece : public LevelEnemiesOpenFloor, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ChasePiece, ChasesWhileThePieceBlocksTheLineThenStopsAndTurns) {
    em->PlayerFound();
    frame();
    EXPECT_FALSE(em->shouldRun);
    EXPECT_FALSE(em->animator->getBool("isRunning"));
    SceneObject& block = scene().createObject(GetParam().name);
    block.layer = layers::nameToLayer("Parkour");
    block.tag = "Parkour";
    block.setPosition(GetParam().center);
    block.addComponent<BoxCollider>().size = GetParam().size;
    frame();
    EXPECT_TRUE(em->shouldRun);
    EXPECT_TRUE(em->animator->getBool("isRunning"));
    EXPECT_FALSE(em->agent->isStopped());
    EXPECT_LT(distance(em->agent->destination(), gm().Player->position()), 0.3f);
    block.setActive(false);
    const Quat before = enemy->rotation();
    frame();
    EXPECT_FALSE(em->shouldRun);
    EXPECT_FALSE(em->animator->getBool("isRunning"));
    EXPECT_TRUE(em->agent->isStopped());
    // Turning towards the hero, a step at a time.
    const Vec3 toHero = normalize(gm().Player->position() - enemy->position());
    EXPECT_GT(dot(enemy->forward(), toHero), dot(before * Vec3::forward(), toHero));
}
INSTANTIATE_TEST_SUITE_P(
    LevelEnemies, ChasePiece,
    ::testing::Values(BlockCase{"FlipBlock", {3.25f, 0.5f, -0.6f}, {1.5f, 1.f, 0.3f}},
                      // Solid from 0.9 to 1.375 above the floor, as the raised slide pieces.
                      BlockCase{"SlideBlock", {3.25f, 1.1375f, -0.6f}, {1.5f, 0.475f, 0.3f}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AimCase {
    float yawOffset;  // the enemy's yaw minus the yaw towards the hero
    bool shoots;
};
std::string aimName(const AimCase& c) {
    const int yaw = int(c.yawOffset);
    return (yaw < 0 ? "YawOffsetMinus" : "YawOffset") + std::to_string(yaw < 0 ? -yaw : yaw);
}
void PrintTo(const AimCase& c, std::ostream* os) { *os << aimName(c); }
class ShootingLoop : public LevelEnemiesOpenFloor, public ::testing::WithParamInterface<AimCase> {};

TEST_P(ShootingLoop, StartsTheGunForAHeroToTheLeftOrJustAhead) {
    // The hero is straight behind the spot (yaw 180 from the enemy); turn the enemy away by the
    // offset.
    enemy->setEulerAngles({0, 180.f + GetParam().yawOffset, 0});
    em->PlayerFound();
    run(0.9f);
    EXPECT_FALSE(em->animator->getBool("isShooting"));
    run(0.25f);  // the loop's first look comes 1 s after the start
    EXPECT_EQ(em->animator->getBool("isShooting"), GetParam().shoots);
}
INSTANTIATE_TEST_SUITE_P(
    LevelEnemies, ShootingLoop,
    ::testing::Values(AimCase{90.f, true},    // hero on its left: a negative difference
                      AimCase{-90.f, false},  // hero on its right, beyond 10 degrees
                      AimCase{-5.f, true}),   // nearly ahead, to the right
    [](const auto& info) { return aimName(info.param); });

TEST_F(LevelEnemies, RetryBringsThemBackDormantAtTheirStartPose) {
    GameManager& m = load(12);
    click("PlayButton");
    SceneObject* enemy = m.allEnemies()[1];
    auto* em = enemy->getComponent<EnemyManager>();
    const Vec3 start = em->initialPosition;
    em->PlayerFound();
    em->Shoot();
    ASSERT_EQ(em->AllBullets.size(), 1u);
    m.Player->setPosition(enemy->position() + Vec3{0, 0, -0.55f});
    for (int i = 0; i < 20 && !em->isDead; ++i) frame();
    ASSERT_TRUE(em->isDead);
    run(0.5f);
    m.PlayerKilled();
    m.ReplayScene();
    EXPECT_FALSE(em->isDead);
    EXPECT_FALSE(em->foundPlayerCanAttack);
    EXPECT_FALSE(em->enabled());
    EXPECT_FALSE(em->agent->enabled());
    EXPECT_FALSE(em->RagDollBody->activeSelf());
    EXPECT_FALSE(em->PlayerFoundMark->activeSelf());
    EXPECT_TRUE(em->circularMark->activeSelf());
    EXPECT_TRUE(em->animator->enabled());
    EXPECT_TRUE(enemy->getComponents<CapsuleCollider>()[1]->enabled());
    for (auto* fov : enemy->getComponents<FieldOfView>()) EXPECT_TRUE(fov->enabled());
    EXPECT_EQ(enemy->getComponent<Rigidbody>()->constraints, constraints::kFreezeAll);
    // Re-enabling the agent seats it on the surface, where it stood.
    EXPECT_NEAR(enemy->position().x, start.x, 1e-3f);
    EXPECT_NEAR(enemy->position().z, start.z, 1e-3f);
    EXPECT_NEAR(enemy->position().y, start.y, 0.01f);
    if (SceneObject* b = em->AllBullets[0].get()) {
        EXPECT_FALSE(b->activeSelf());
    }
    EXPECT_EQ(em->animator->getBool("isDead"), false);
    // Back in the game: the hero's touch kills it again.
    click("PlayButton");
    m.Player->setPosition(enemy->position() + Vec3{0, 0, -0.55f});
    for (int i = 0; i < 20 && !em->isDead; ++i) frame();
    EXPECT_TRUE(em->isDead);
}

TEST_F(LevelEnemies, RoamOnTheirFloorsOnceWoken) {
    GameManager& m = load(12);
    std::vector<Vec3> start;
    for (auto* e : m.allEnemies()) start.push_back(e->position());
    click("PlayButton");
    run(4.f, 1.f / 30);
    int moved = 0;
    for (size_t i = 0; i < start.size(); ++i) {
        SceneObject* e = m.allEnemies()[i];
        auto* em = e->getComponent<EnemyManager>();
        if (em->foundPlayerCanAttack) continue;  // one may have seen the hero and stopped
        EXPECT_TRUE(em->agent->enabled());
        if (distance(e->position(), start[i]) > 0.3f) ++moved;
        Vec3 d = e->position() - em->FloorObject->position();
        EXPECT_LE(std::abs(d.x), 4.f) << i;
        EXPECT_LE(std::abs(d.z), 5.f) << i;
        // Standing on the floor's top (y 0), not on a surface a cell above it.
        EXPECT_NEAR(e->position().y, 0.f, 0.01f) << i;
    }
    EXPECT_GE(moved, 3);
}

TEST_F(LevelEnemies, DemoEnemyDoesNotRegisterOrRoam) {
    GameManager& m = load(0);
    SceneObject* demo = m.allEnemies().front();
    EXPECT_EQ(demo, m.DemoLevel->child(1));
    click("PlayButton");
    auto* em = demo->getComponent<EnemyManager>();
    EXPECT_TRUE(em->enabled());
    EXPECT_FALSE(em->agent->enabled());
    EXPECT_TRUE(em->viewObject->activeSelf());
    run(2.f);
    EXPECT_NEAR(length(demo->position()), 0, 1e-3f);
}

TEST_F(LevelEnemies, ShootPicksTheBulletOfItsType) {
    GameManager& m = load(12);
    click("PlayButton");
    auto* type1 = m.allEnemies()[5]->getComponent<EnemyManager>();
    ASSERT_EQ(type1->EnemyType, 1);
    type1->Shoot();
    EXPECT_TRUE(type1->foundPlayerCanAttack);
    EXPECT_TRUE(type1->PlayerFoundMark->activeSelf());
    EXPECT_EQ(type1->agent->angularSpeed, 60.f);
    ASSERT_EQ(type1->AllBullets.size(), 1u);
    SceneObject* b = type1->AllBullets[0].get();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b->name.find("Bullet"), std::string::npos);
    EXPECT_EQ(b->parent(), nullptr);
    type1->EnemyType = 7;  // no such type: alerted, but nothing fired
    type1->Shoot();
    EXPECT_EQ(type1->AllBullets.size(), 1u);
}

}  // namespace
}  // namespace kr::test
