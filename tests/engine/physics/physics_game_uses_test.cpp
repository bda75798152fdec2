// Physics as the game's components drive it: forces from the per-step hook in every substep,
// and the kill of an enemy (a heavy frozen body set free and blown away inside its contact call).
#include <cmath>
#include <vector>

#include "tests/engine/physics/physics_fixture.h"

namespace kr::test {
namespace {

using namespace kr::constraints;

// Records the body's vertical speed at each hook and, when `hover`, holds it against gravity
// with a force, which acts over the one Bullet step that follows.
struct StepProbe : Component {
    bool hover = false;
    std::vector<float> speeds, lengths;
    void onPhysicsStep() override {
        auto* rb = object().getComponent<Rigidbody>();
        speeds.push_back(rb->velocity().y);
        lengths.push_back(time().frameTime());
        if (hover) rb->addForce(Vec3{0, 9.81f, 0} * rb->mass);
    }
};

TEST_F(PhysicsTest, HooksRunBeforeEachBulletSubstepOfAFrame) {
    SceneObject& b = ball("Ball", {0, 50, 0});
    auto& probe = b.addComponent<StepProbe>();
    struct Case {
        float scale, step, frame;
    };
    // A frame of five steps at normal speed, then five slow-motion steps of 0.003 s.
    for (Case c : {Case{1, 0.01f, 0.05f}, Case{0.15f, 0.003f, 0.1f}}) {
        SCOPED_TRACE(c.step);
        engine.time.timeScale = c.scale;
        engine.time.physicsStep = c.step;
        probe.speeds.clear();
        probe.lengths.clear();
        float v0 = b.getComponent<Rigidbody>()->velocity().y;
        engine.step(c.frame);
        ASSERT_EQ(probe.speeds.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(probe.lengths[i], c.step);
            // Each hook sees the body as the previous substep left it.
            EXPECT_NEAR(probe.speeds[i], v0 - 9.81f * c.step * float(i), 1e-4f);
        }
    }
    // A force from the hook holds in every substep, not just the frame's first.
    engine.time.timeScale = 1;
    engine.time.physicsStep = 0.01f;
    probe.hover = true;
    b.getComponent<Rigidbody>()->setVelocity({});
    float y = b.position().y;
    engine.step(0.05f);
    EXPECT_NEAR(b.getComponent<Rigidbody>()->velocity().y, 0.f, 1e-4f);
    EXPECT_NEAR(b.position().y, y, 1e-4f);
}

// What the enemy does when the hero's body touches it: the second capsule off, constraints
// released, an explosion impulse of 150-175 at the first contact point, radius 2, upward 2.
struct Kill : Component {
    bool dead = false;
    Vec3 point, velocity;
    void onContactBegin(const Contact& c) override {
        if (dead || c.other->tag != "Player" || c.points.empty()) return;
        dead = true;
        object().getComponents<CapsuleCollider>()[1]->setEnabled(false);
        auto* rb = object().getComponent<Rigidbody>();
        rb->setConstraints(0);
        point = c.points.front().point;
        rb->addExplosionForce(160, point, 2, 2, ForceMode::Impulse);
        velocity = rb->velocity();
    }
};

TEST_F(PhysicsTest, AKilledEnemyIsBlownAwayFromTheHeroAndUp) {
    box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject* enemy = nullptr;
    SceneObject* hero = nullptr;
    scene().build([&] {
        enemy = &scene().createObject("Enemy");
        enemy->tag = "Enemy";
        auto& body = enemy->addComponent<CapsuleCollider>();
        body.radius = 0.3f;
        body.height = 1.8f;
        body.center = {0, 0.9f, 0};
        auto& chest = enemy->addComponent<CapsuleCollider>();
        chest.radius = 0.42f;
        chest.height = 1.1f;
        chest.center = {0, 1.2f, 0};
        auto& rb = enemy->addComponent<Rigidbody>();
        rb.mass = 60;
        rb.constraints = kFreezeAll;
        hero = &scene().createObject("Player");
        hero->tag = "Player";
        hero->setPosition({0, 0, -2});
        auto& capsule = hero->addComponent<CapsuleCollider>();
        capsule.radius = 0.3f;
        capsule.height = 1.8f;
        capsule.center = {0, 0.9f, 0};
        hero->addComponent<Rigidbody>().constraints = kFreezeRotation;
    });
    auto& kill = enemy->addComponent<Kill>();
    step(5);
    EXPECT_NEAR(enemy->position().z, 0.f, 1e-5f) << "a frozen body stays put";
    for (int i = 0; i < 40 && !kill.dead; ++i) {
        hero->translate({0, 0, 0.1f});
        step();
    }
    ASSERT_TRUE(kill.dead);
    // The push: away from the hero's side, lifted, and as large as a 60 kg body takes it. The
    // body's centre of mass is its object's origin (the enemy's feet).
    Vec3 com = enemy->position();
    float falloff = 1 - distance(com, kill.point) / 2;
    ASSERT_GT(falloff, 0.f);
    EXPECT_NEAR(length(kill.velocity), 160 * falloff / 60, 0.02f);
    EXPECT_GT(kill.velocity.z, 0.05f);
    EXPECT_GT(kill.velocity.y, 0.5f);
    step(25);
    EXPECT_GT(enemy->position().z, 0.05f) << "the released body moves";
    EXPECT_NEAR(enemy->position().y, 0.f, 0.02f) << "and lands back on the floor";
    EXPECT_FALSE(enemy->getComponents<CapsuleCollider>()[1]->registered());
}

// A static collider on a child follows its parent when code moves or turns the parent.
TEST_F(PhysicsTest, ChildCollidersFollowTheirMovedParent) {
    SceneObject* floor = nullptr;
    scene().build([&] {
        floor = &scene().createObject("Floor");
        auto& barrier = scene().createObject("Barrier", floor);
        barrier.setLocalPosition({3, 0.5f, 0});
        barrier.addComponent<BoxCollider>().size = {0.2f, 1, 8};
    });
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0, 0.5f, 0}, {1, 0, 0}, 10, &hit));
    EXPECT_NEAR(hit.distance, 2.9f, 1e-3f);
    floor->setPosition({0, 0, 20});
    EXPECT_FALSE(world().raycast({0, 0.5f, 0}, {1, 0, 0}, 10, &hit));
    ASSERT_TRUE(world().raycast({0, 0.5f, 20}, {1, 0, 0}, 10, &hit));
    EXPECT_NEAR(hit.distance, 2.9f, 1e-3f);
    floor->setEulerAngles({0, 90, 0});  // the barrier swings to -z of the floor
    ASSERT_TRUE(world().raycast({0, 0.5f, 20}, {0, 0, -1}, 10, &hit));
    EXPECT_NEAR(hit.distance, 2.9f, 1e-3f);
    EXPECT_EQ(hit.collider->object().name, "Barrier");
}

}  // namespace
}  // namespace kr::test
