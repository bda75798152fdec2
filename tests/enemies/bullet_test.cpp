// Bullet flight by type, the burst on contact, the trail copy; the enemy model's events.
#include "enemies/Bullet.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/animator.h"
#include "engine/render/trail_renderer.h"
#include "scenes/animation_graphs.h"
#include "scenes/bullets.h"
#include "tests/play/play_world.h"

namespace kr::test {
namespace {

// Counts live, visible objects whose name contains the part. Objects already marked as dying are
// skipped, so an effect stops counting as soon as it is destroyed, even if the scene still lists
// it.
size_t countNamed(Scene& s, const std::string& part) {
    size_t n = 0;
    for (auto& o : s.objects())
        if (!o->dying() && o->activeInHierarchy() && o->name.find(part) != std::string::npos) ++n;
    return n;
}

// Spawns a bullet ready to fly. Placement, type and hero are set before Initialise, so that call
// already finds the final values.
SceneObject& fire(PlayWorld& w, int type, Vec3 at, float yaw) {
    SceneObject& b = w.scene->spawn(bulletTemplate(type));
    b.setPosition(at);
    b.setEulerAngles({0, yaw, 0});
    auto* bullet = b.getComponent<Bullet>();
    bullet->EnemyType = type;
    bullet->Player = w.hero;
    bullet->Initialise();
    return b;
}

TEST(Bullet, TemplatesOfBothTypesAreNamedWithBullet) {
    EXPECT_NE(bulletTemplate(0).name.find("Bullet"), std::string::npos);
    EXPECT_NE(bulletTemplate(1).name.find("Bullet"), std::string::npos);
}

TEST(Bullet, TypeZeroFliesStraightAtTwoAndAHalfUnitsPerSecond) {
    // Keeps the hero well off the bullet's path along +z, so nothing interrupts the flight.
    HeroSetup far;
    far.position = {20, 0, -20};
    PlayWorld w({}, far);
    SceneObject& b = fire(w, 0, {0, 1, 0}, 0);
    // The first frame is left out of the measurement; the 60 frames after it count as one second,
    // hence 2.5 units.
    w.step();  // first frame
    Vec3 start = b.position();
    w.step(60);
    Vec3 moved = b.position() - start;
    EXPECT_NEAR(moved.z, 2.5f, 0.01f);
    EXPECT_NEAR(moved.x, 0, 1e-4f);
    EXPECT_NEAR(moved.y, 0, 1e-4f);
    EXPECT_EQ(countNamed(*w.scene, "MuzzleFlash"), 0u);  // the flash has ended by now
}

TEST(Bullet, TypeOneTurnsTowardsTheHeroAtItsOwnHeight) {
    HeroSetup side;
    side.position = {6, 0, 0};
    PlayWorld w({}, side);
    // Kinematic, so gravity does not pull the hero down from y = 3 while the bullet is checked for
    // staying at y = 1.
    w.hero->getComponent<Rigidbody>()->setKinematic(true);
    w.hero->setPosition({6, 3, 0});  // well above the bullet's height
    SceneObject& b = fire(w, 1, {0, 1, -3}, 0);
    b.getComponent<Bullet>()->lerpSpeed = 1;
    Vec3 start = b.position();
    float lastX = 0;
    // Sampling every 5 frames shows that the turn is steady: each heading must lean further to +x
    // than the one before.
    for (int i = 0; i < 6; ++i) {
        w.step(5);
        EXPECT_GT(b.forward().x, lastX);  // swinging towards the hero's side
        lastX = b.forward().x;
        EXPECT_NEAR(b.position().y, 1, 1e-4f);  // never climbs after the hero
        EXPECT_NEAR(b.forward().y, 0, 1e-4f);
    }
    // Five units per second along its turning heading.
    EXPECT_NEAR(length(b.position() - start), 2.5f, 0.1f);
}

TEST(Bullet, BurstsOnItsFirstContactAndLeavesItsTrail) {
    SceneObject* wall = nullptr;
    HeroSetup far;
    far.position = {20, 0, -20};
    PlayWorld w(
        [&](Scene& s, PlayWorld& pw) {
            wall = &pw.box(s, "Wall", {0, 1, 2}, {2, 2, 0.3f});
        },
        far);
    SceneObject& b = fire(w, 0, {0, 1, 0}, 0);
    // The references turn false once their object is gone, so they can be tested after the burst,
    // when the plain reference to the bullet must no longer be used.
    ObjectRef bullet = &b;
    ObjectRef trail = b.getComponent<Bullet>()->trailCopy();
    ASSERT_TRUE(trail);
    // The wall's near face is at z = 1.85, which the bullet reaches in under 0.75 s at 2.5 units
    // per second.
    ASSERT_TRUE(w.stepUntil([&] { return !bullet; }, 2));
    EXPECT_TRUE(trail);  // stays where the bullet was
    EXPECT_EQ(countNamed(*w.scene, "HitEffect"), 1u);
    // The trail and the hit effect outlive the bullet but must both clear themselves away.
    ASSERT_TRUE(w.stepUntil([&] { return !trail && countNamed(*w.scene, "HitEffect") == 0; }, 3));
}

TEST(Bullet, TheTrailStartsAtTheMuzzleNotWhereTheTemplateStood) {
    HeroSetup far;
    far.position = {20, 0, -20};
    PlayWorld w({}, far);
    const Vec3 muzzle{-8, 1, 9};
    SceneObject& b = fire(w, 0, muzzle, 90);
    SceneObject* trail = b.getComponent<Bullet>()->trailCopy();
    ASSERT_NE(trail, nullptr);
    // In three frames the bullet covers about 0.125 units, so each trail point must lie within 0.5
    // of the muzzle. A point left at the world origin would be about 12 units away.
    for (int i = 0; i < 3; ++i) {
        w.step();
        auto* t = trail->getComponent<TrailRenderer>();
        ASSERT_NE(t, nullptr);
        // Without this an empty trail would pass, as the loop below would check nothing.
        ASSERT_FALSE(t->points().empty());
        for (const TrailPoint& p : t->points()) EXPECT_LT(distance(p.position, muzzle), 0.5f);
    }
}

// Counts the enemy model's animation events.
struct EventProbe : Component {
    int shots = 0, falls = 0;
    void onAnimationEvent(const std::string& function, const std::string& text) override {
        // Other animation events are ignored; the text then tells a shot from a fall, each
        // comparison adding 0 or 1.
        if (function != "IndicationTrigger") return;
        shots += text == "EnemyShoot";
        falls += text == "EnemyFallDown";
    }
};

TEST(EnemyGraph, ShootingEmitsOneEventPerShotAndFallingOne) {
    Engine engine;
    engine.addScene("graph", [](Scene& s) {
        SceneObject& model = s.createObject("EnemyModel");
        model.addComponent<Animator>().graph = enemyGraph();
        model.addComponent<EventProbe>();
    });
    engine.openScene(0);
    SceneObject* model = engine.activeScene().find("EnemyModel");
    auto* animator = model->getComponent<Animator>();
    auto* probe = model->getComponent<EventProbe>();
    animator->setBool("isShooting", true);
    // Runs three shooting cycles plus half a second. One event per cycle gives 3 shots, or 4 if
    // the extra time reaches the next; an event sent twice per cycle would give about 6.
    for (int i = 0; i < int(3 * kEnemyShootCycle * 60) + 30; ++i) engine.step(1 / 60.f);
    EXPECT_TRUE(animator->isInState("Shooting"));
    EXPECT_GE(probe->shots, 3);
    EXPECT_LE(probe->shots, 4);
    // isShooting is still true here, so the fall has to win over the shooting state.
    animator->setBool("isDead", true);
    for (int i = 0; i < 90; ++i) engine.step(1 / 60.f);
    EXPECT_TRUE(animator->isInState("Falling"));
    // After 90 frames, or 1.5 s, the model is still in the falling state, yet the event must have
    // come exactly once.
    EXPECT_EQ(probe->falls, 1);
}

}  // namespace
}  // namespace kr::test
