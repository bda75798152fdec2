/*
 * Checks the basic promises of the physics world on small scenes: which contact and trigger calls
 * arrive, in what number and on which side, what rays find, and how bodies react to forces,
 * constraints and changes made by code. A typical test builds its objects, attaches logs or small
 * hook components, runs a fixed number of steps and compares the results with values worked out by
 * hand. Some tests change or destroy things inside a contact hook, while the world is still
 * reporting. Unless a test sets another one, a step lasts 0.02 s.
 */
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/physics/physics_fixture.h"

namespace kr::test {
namespace {

using namespace kr::constraints;

// After 10 steps (0.2 s) the ball falls at about 1.96 units per second. The drop of 2.5 units to
// its resting height of 0.5 takes some 36 steps, so the next 150 leave plenty of time to settle.
TEST_F(PhysicsTest, BallFallsAndLandsOnFloor) {
    box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    SceneObject& b = ball("Ball", {0, 3, 0});
    auto& l = log(b);
    step(10);
    EXPECT_LT(b.position().y, 3.f);  // falling under gravity
    EXPECT_LT(b.getComponent<Rigidbody>()->velocity().y, -1.f);
    step(150);
    EXPECT_NEAR(b.position().y, 0.5f, 0.05f);
    EXPECT_NEAR(b.getComponent<Rigidbody>()->velocity().y, 0.f, 0.1f);
    EXPECT_GE(l.begins, 1);
    ASSERT_FALSE(l.lastStay.points.empty());
    // The normal points from the floor towards the ball, the point lies under the ball.
    EXPECT_GT(l.lastStay.points[0].normal.y, 0.9f);
    EXPECT_NEAR(l.lastStay.points[0].point.y, 0.f, 0.05f);
    EXPECT_EQ(l.lastStay.other->name, "Floor");
    EXPECT_EQ(l.lastStay.ownCollider, b.getComponent<Collider>());
}

// The ball starts 0.01 deep in the floor, so the pair begins in the very first step: five steps
// give one begin and four stays, the same on both sides.
TEST_F(PhysicsTest, BeginStayEndCountsOnBothSides) {
    SceneObject& floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& fl = log(floor);
    SceneObject& b = ball("Ball", {0, 0.49f, 0}, 0.5f, kFreezeRotation);
    auto& bl = log(b);
    step(5);
    EXPECT_EQ(bl.begins, 1);
    EXPECT_EQ(bl.stays, 4);
    EXPECT_EQ(fl.begins, 1);
    EXPECT_EQ(fl.stays, 4);
    // The floor's side sees the normal flipped: from the ball towards the floor.
    EXPECT_LT(fl.lastStay.points[0].normal.y, -0.9f);
    EXPECT_EQ(fl.lastStay.other, &b);
    // At speed 20 the ball rises 0.4 per step, far more than the overlap, so the contact ends
    // within the next steps and does not come back.
    b.getComponent<Rigidbody>()->setVelocity({0, 20, 0});
    step(5);
    EXPECT_EQ(bl.ends, 1);
    EXPECT_EQ(fl.ends, 1);
    EXPECT_EQ(bl.triggerBegins + fl.triggerBegins, 0);
}

// Each step's contacts carry that step's points only, seen the right way round from each side,
// while pairs come and go beside them and their point lists change hands.
TEST_F(PhysicsTest, EveryContactHoldsOnlyItsOwnStepsPoints) {
    SceneObject& floor = box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& fl = log(floor);
    std::vector<ContactLog*> resting;
    // The balls sit at x -3, -1, 1 and 3. With radius 0.5 they do not touch each other, so the
    // floor is the one partner of each.
    for (int i = 0; i < 4; ++i)
        resting.push_back(&log(
            ball("Rest" + std::to_string(i), {float(i) * 2 - 3, 0.49f, 0}, 0.5f, kFreezeRotation)));
    SceneObject& hopper = ball("Hopper", {0, 0.49f, 4}, 0.5f, kFreezeRotation);
    auto& hl = log(hopper);
    // A hop at speed 2 lasts about 0.4 s, or 20 steps, so the hopper lands before the next push.
    // Five pushes in 150 steps give at least four ends and four new begins.
    for (int s = 0; s < 150; ++s) {
        // Off the floor and back every few steps: its pair ends and begins again.
        if (s % 30 == 0) hopper.getComponent<Rigidbody>()->setVelocity({0, 2, 0});
        const int before = fl.stays;
        step(1);
        for (ContactLog* l : resting) {
            if (l->stays == 0) continue;  // the first step begins
            ASSERT_FALSE(l->lastStay.points.empty()) << s;
            // Bullet keeps at most four points per contact manifold. More would mean points left
            // over from another pair or an earlier step.
            EXPECT_LE(l->lastStay.points.size(), 4u) << s;
            for (const ContactPoint& p : l->lastStay.points) EXPECT_GT(p.normal.y, 0.9f) << s;
        }
        // Without a new stay in this step, lastStay would still be the old one and the check would
        // prove nothing.
        if (fl.stays > before) {
            EXPECT_LE(fl.lastStay.points.size(), 4u) << s;
            for (const ContactPoint& p : fl.lastStay.points) EXPECT_LT(p.normal.y, -0.9f) << s;
        }
    }
    EXPECT_GE(hl.begins, 4);
    EXPECT_GE(hl.ends, 4);
}

// The zone reaches from y -0.5 to 1.5, so the ball enters it while falling and comes to rest
// inside it, which keeps the stays coming. The zone also overlaps the floor, but neither has a
// body, so it hears the ball alone.
TEST_F(PhysicsTest, TriggerAndSolidAreKeptApart) {
    box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    SceneObject& zone = box("Zone", {0, 0.5f, 0}, {2, 2, 2}, true);
    auto& zl = log(zone);
    SceneObject& b = ball("Ball", {0, 3, 0});
    auto& bl = log(b);
    step(100);
    // The ball fell through the trigger onto the floor.
    EXPECT_NEAR(b.position().y, 0.5f, 0.05f);
    EXPECT_EQ(zl.triggerBegins, 1);
    EXPECT_EQ(bl.triggerBegins, 1);
    EXPECT_GT(bl.triggerStays, 10);
    EXPECT_EQ(zl.begins, 0);
    EXPECT_EQ(bl.begins, 1);  // the floor only
    // Moves the ball out of the zone by code instead of letting it roll; the triggers must still
    // end on both sides.
    b.setPosition({5, 5, 5});
    step(2);
    EXPECT_EQ(zl.triggerEnds, 1);
    EXPECT_EQ(bl.triggerEnds, 1);
}

// A overlaps both a solid box and a trigger. Without a Rigidbody on either side no call is made,
// and the pair is not even kept in the world's list.
TEST_F(PhysicsTest, StaticPairsReportNothing) {
    SceneObject& a = box("A", {0, 0, 0}, {1, 1, 1});
    auto& al = log(a);
    box("B", {0.5f, 0, 0}, {1, 1, 1});
    box("T", {0, 0, 0}, {1, 1, 1}, true);
    step(3);
    EXPECT_EQ(al.begins + al.triggerBegins, 0);
    EXPECT_EQ(world().contactPairCount(), 0u);
}

// Code-moved bodies (the hero, bullets) meet static triggers and boxes.
struct MovedBody : PhysicsTest, ::testing::WithParamInterface<int> {};

// Param 0 is a kinematic hero, 1 a dynamic one with all axes frozen; both must behave alike.
// Moving 0.1 per step, the sphere is in the zone from z 1 to 3 and touches the wall from z 4, then
// ends at 5, in the wall's centre.
TEST_P(MovedBody, MeetsStaticTriggerAndBox) {
    bool kinematic = GetParam() == 0;
    SceneObject& wall = box("Wall", {0, 0, 5}, {4, 4, 1});
    SceneObject& zone = box("Zone", {0, 0, 2}, {4, 4, 1}, true);
    auto& wl = log(wall);
    auto& zl = log(zone);
    SceneObject& hero = ball("Hero", {0, 0, 0}, 0.5f, kinematic ? 0u : kFreezeAll, kinematic);
    hero.getComponent<Rigidbody>()->useGravity = false;
    auto& hl = log(hero);
    for (int i = 0; i < 50; ++i) {
        hero.translate({0, 0, 0.1f});
        step();
    }
    // Nothing pushes a body that follows its placement.
    EXPECT_NEAR(hero.position().z, 5.f, 1e-4f);
    EXPECT_EQ(zl.triggerBegins, 1);
    EXPECT_EQ(zl.triggerEnds, 1);
    EXPECT_EQ(hl.triggerBegins, 1);
    EXPECT_EQ(hl.triggerEnds, 1);
    EXPECT_EQ(wl.begins, 1);
    EXPECT_EQ(hl.begins, 1);
    // The hero is still in the wall here, but stays are not listed, so the begin remains the last
    // event.
    EXPECT_EQ(hl.events.back(), "begin:Wall");
}

INSTANTIATE_TEST_SUITE_P(KinematicOrFrozen, MovedBody, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Kinematic" : "Frozen"; });

// A dynamic body is normally placed by the simulation, so a position set by code must reach the
// physics and not be overwritten by it. With its centre at y 1 the ball has its top at 1.5, where
// the ray hits.
TEST_F(PhysicsTest, DynamicBodyTeleportedByCodeMovesAtOnce) {
    SceneObject& b = ball("Ball", {0, 10, 0});
    b.getComponent<Rigidbody>()->useGravity = false;
    step();
    b.setPosition({3, 1, 0});
    RaycastHit hit;
    // The ray sees the body where code put it, before any step.
    ASSERT_TRUE(world().raycast({3, 5, 0}, {0, -1, 0}, 10, &hit));
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
    step();
    EXPECT_NEAR(b.position().x, 3.f, 1e-4f);
    EXPECT_NEAR(b.position().y, 1.f, 1e-4f);
}

TEST_F(PhysicsTest, IgnoredPairPassesThroughAndReportsNothing) {
    SceneObject& wall = box("Wall", {0, 0, 2}, {4, 4, 0.5f});
    SceneObject& hero = ball("Hero", {0, 0, 0}, 0.5f, kFreezeRotation);
    auto* rb = hero.getComponent<Rigidbody>();
    rb->useGravity = false;
    auto& hl = log(hero);
    world().ignoreCollision(*hero.getComponent<Collider>(), *wall.getComponent<Collider>());
    // Asks with the colliders swapped, because ignoring must not depend on their order.
    EXPECT_TRUE(world().isIgnoringCollision(*wall.getComponent<Collider>(),
                                            *hero.getComponent<Collider>()));
    rb->setVelocity({0, 0, 5});
    step(50);
    EXPECT_GT(hero.position().z, 4.f);  // went through
    EXPECT_EQ(hl.begins, 0);
    // Told to collide again, the wall stops it on the way back.
    world().ignoreCollision(*hero.getComponent<Collider>(), *wall.getComponent<Collider>(), false);
    rb->setVelocity({0, 0, -5});
    step(50);
    EXPECT_GT(hero.position().z, 2.f);
    EXPECT_EQ(hl.begins, 1);
}

// Ignoring a pair that touches ends the contact (see ignoreCollision); un-ignoring while still
// overlapping begins it again.
TEST_F(PhysicsTest, IgnoringMidContactReportsEnd) {
    SceneObject& piece = box("Piece", {0, 0, 1}, {2, 2, 1});
    // Frozen on all axes, so the overlap of 0.4 with the piece does not push it out. The pair
    // would touch in every step if it were not ignored.
    SceneObject& hero = ball("Hero", {0, 0, 0.4f}, 0.5f, kFreezeAll);
    auto& hl = log(hero);
    step(2);
    ASSERT_EQ(hl.begins, 1);
    world().ignoreCollision(*hero.getComponent<Collider>(), *piece.getComponent<Collider>());
    EXPECT_EQ(hl.ends, 1);  // at once
    step(3);
    EXPECT_EQ(hl.begins, 1);
    EXPECT_EQ(hl.ends, 1);
    world().ignoreCollision(*hero.getComponent<Collider>(), *piece.getComponent<Collider>(), false);
    // Nothing has moved since the first contact, so the lifted ignore alone must bring the second
    // begin.
    step();
    EXPECT_EQ(hl.begins, 2);
}

// The parkour pass: the trigger begin ignores the piece's body in the very step both begin.
struct PassThrough : Component {
    // The solid collider to pass through; the test must set it before the first trigger call, as
    // the hooks dereference it unchecked.
    Collider* body = nullptr;
    bool inCollider = false;
    void onTriggerBegin(Collider&) override {
        scene().system<PhysicsWorld>().ignoreCollision(*object().getComponent<Collider>(), *body);
    }
    void onTriggerEnd(Collider&) override {
        scene().system<PhysicsWorld>().ignoreCollision(*object().getComponent<Collider>(), *body,
                                                       false);
    }
    void onContactBegin(const Contact&) override { inCollider = true; }
    void onContactEnd(const Contact&) override { inCollider = false; }
};

// The hero's trigger and solid contacts both start in one step, and the trigger hook ignores the
// solid pair. Whichever call comes first, inCollider must end up false: a begin already delivered
// needs its end, and one not yet delivered must be dropped.
TEST_F(PhysicsTest, IgnoreFromTriggerBeginInSameStepLeavesNoStuckContact) {
    SceneObject* piece = nullptr;
    scene().build([&] {
        piece = &scene().createObject("Flip");
        piece->setPosition({0, 0, 0});
        piece->addComponent<BoxCollider>().size = {2, 2, 1};
        auto& t = piece->addComponent<BoxCollider>();
        t.size = {2, 2, 1.5f};
        t.isTrigger = true;
    });
    // Appears overlapping both at once.
    SceneObject& hero = ball("Hero", {0, 0, -0.6f}, 0.5f, kFreezeAll);
    auto& pass = hero.addComponent<PassThrough>();
    pass.body = piece->getComponents<Collider>()[0];
    auto& hl = log(hero);
    step();
    EXPECT_FALSE(pass.inCollider);
    EXPECT_EQ(hl.triggerBegins, 1);
    // The hero moves 3 units. It clears the solid box at z 1.0 but the trigger at 1.25, so when
    // the trigger's end lifts the ignoring there is no overlap left to start a new contact.
    for (int i = 0; i < 30; ++i) {
        hero.translate({0, 0, 0.1f});
        step();
    }
    EXPECT_FALSE(pass.inCollider);
    EXPECT_EQ(hl.triggerEnds, 1);
    EXPECT_FALSE(world().isIgnoringCollision(*hero.getComponent<Collider>(), *pass.body));
}

// The disabled box stands in the floor and gets layer 2 so that rays can ask for it alone. While
// disabled it must stop neither rays nor the ball; enabled again, it must answer a ray at once,
// without a step.
TEST_F(PhysicsTest, DisabledColliderTakesPartInNothing) {
    box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    SceneObject& wall = box("Wall", {0, 0, 0}, {1, 1, 1});
    wall.layer = 2;
    auto* wc = wall.getComponent<Collider>();
    wc->setEnabled(false);
    // The hit argument may be null when just the answer matters.
    EXPECT_FALSE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, nullptr, layerBit(2)));
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, &hit));
    EXPECT_EQ(hit.collider->object().name, "Floor");
    SceneObject& b = ball("Ball", {0, 2, 0});
    auto& bl = log(b);
    step(80);
    EXPECT_NEAR(b.position().y, 0.5f, 0.05f);  // fell through the disabled box
    // One event, the begin with the floor. An entry for the box would show that it still took
    // part.
    EXPECT_EQ(bl.events.size(), 1u);
    wc->setEnabled(true);
    ASSERT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, &hit, layerBit(2)));
    EXPECT_EQ(hit.collider, wc);
}

// Deactivating ends the contacts inside setActive, before any step, and tells the side that is
// still active. The later steps must not report the end again, and activating the ball starts a
// fresh contact with the floor.
TEST_F(PhysicsTest, DeactivatedObjectEndsContactsOnTheOtherSide) {
    SceneObject& floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& fl = log(floor);
    SceneObject& b = ball("Ball", {0, 0.5f, 0});
    auto& bl = log(b);
    step(3);
    ASSERT_EQ(fl.begins, 1);
    b.setActive(false);
    EXPECT_EQ(fl.ends, 1);
    EXPECT_EQ(bl.ends, 0);  // an inactive object hears nothing
    step(3);
    EXPECT_EQ(fl.ends, 1);
    EXPECT_EQ(world().contactPairCount(), 0u);
    b.setActive(true);
    step(2);
    EXPECT_EQ(fl.begins, 2);
}

struct DestroyOnTouch : Component {
    // Kept in the test, as this component is destroyed with its object before the count is read.
    int* calls = nullptr;
    void onContactBegin(const Contact& c) override {
        ++*calls;
        // Destruction waits for the end of the frame, so the other object and this component are
        // still there when the next line runs.
        c.other->destroy();
        object().destroy();
    }
};

struct Heard : Component {
    int* count = nullptr;
    void onContactBegin(const Contact&) override { ++*count; }
};

// A and B overlap by 0.1, so they touch in the first step. A is called first and marks both for
// destruction; from then on B must not be called, although its object still exists until the frame
// ends. All counts must then be zero.
TEST_F(PhysicsTest, DestroyInsideContactHook) {
    SceneObject& a = ball("A", {0, 0.5f, 0});
    int calls = 0;
    a.addComponent<DestroyOnTouch>().calls = &calls;
    SceneObject& b = ball("B", {0.9f, 0.5f, 0});
    a.getComponent<Rigidbody>()->useGravity = false;
    b.getComponent<Rigidbody>()->useGravity = false;
    int heardByB = 0;
    b.addComponent<Heard>().count = &heardByB;
    step();
    // A's call marked B for destruction, so B hears nothing more.
    EXPECT_EQ(heardByB, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene().find("A"), nullptr);
    EXPECT_EQ(scene().find("B"), nullptr);
    EXPECT_EQ(world().bodyCount(), 0u);
    EXPECT_EQ(world().colliderCount(), 0u);
    EXPECT_EQ(world().contactPairCount(), 0u);
    // Expects nothing in particular: it runs the world on to show that no reference to the
    // destroyed objects is still used.
    step(3);
}

struct ToggleOnTouch : Component {
    Collider* target = nullptr;
    void onContactBegin(const Contact&) override { target->setEnabled(false); }
};

// Disables the floor's collider in the middle of the contact report that concerns it. The log on
// the ball must still count exactly one begin and one end, and the ball then falls through the
// place where the floor was.
TEST_F(PhysicsTest, ColliderToggledInsideHook) {
    SceneObject& floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    SceneObject& b = ball("Ball", {0, 0.5f, 0});
    auto& t = b.addComponent<ToggleOnTouch>();
    t.target = floor.getComponent<Collider>();
    auto& bl = log(b);
    step(30);
    EXPECT_LT(b.position().y, 0.f);  // the floor vanished under it
    EXPECT_EQ(bl.begins, 1);
    EXPECT_EQ(bl.ends, 1);
}

// Three boxes stand in a row along z: a trigger from 1 to 2, Near on layer 4 from 2.5 and Far on
// layer 8 from 5.5. By default the ray skips the trigger and returns the closest solid hit; masked
// layers do not block it, so Far can be found behind Near.
TEST_F(PhysicsTest, RaycastMasksTriggersAndClosestHit) {
    SceneObject& near = box("Near", {0, 0, 3}, {1, 1, 1});
    near.layer = 4;
    SceneObject& far = box("Far", {0, 0, 6}, {1, 1, 1});
    far.layer = 8;
    box("Zone", {0, 0, 1.5f}, {1, 1, 1}, true);
    step();
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, 10, &hit));
    EXPECT_EQ(hit.collider->object().name, "Near");
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-3f);
    ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, 10, &hit, layerBit(8)));
    EXPECT_EQ(hit.collider->object().name, "Far");
    // Far's front is at 5.5, beyond this ray's length of 5.
    EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, 5, &hit, layerBit(8)));
    EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, 1}, 10, &hit, ~(layerBit(4) | layerBit(8))));
    // The last argument lets triggers count, which makes the zone the closest hit.
    ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, 10, &hit, kAllLayers, true));
    EXPECT_EQ(hit.collider->object().name, "Zone");
    // The view cone's fixed mask of layers 4, 8 and 13.
    EXPECT_EQ(layerBit(4) | layerBit(8) | layerBit(13), 8464u);
    ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, 10, &hit, 8464u));
    EXPECT_EQ(hit.collider->object().name, "Near");
    EXPECT_FALSE(world().raycast({0, 0, 0}, {0, 0, -1}, 10, &hit));
}

// A ray ignores the colliders its origin lies in, whether they belong to a body or are static, and
// finds what is behind them. This lets an enemy look out from its own centre without seeing
// itself.
TEST_F(PhysicsTest, RayNeverReportsColliderContainingOrigin) {
    // An enemy with two capsules looks out of itself at a wall.
    SceneObject* enemy = nullptr;
    scene().build([&] {
        enemy = &scene().createObject("Enemy");
        enemy->addComponent<CapsuleCollider>();
        auto& c2 = enemy->addComponent<CapsuleCollider>();
        c2.radius = 0.3f;
        enemy->addComponent<Rigidbody>().constraints = kFreezeAll;
    });
    box("Wall", {0, 0, 4}, {4, 4, 1});
    box("Crate", {0, 0, 0}, {1.6f, 1, 1.6f});  // static, also around the origin
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0, 0, 0}, {0, 0, 1}, 10, &hit));
    EXPECT_EQ(hit.collider->object().name, "Wall");
    // From outside, the same enemy is hit.
    ASSERT_TRUE(world().raycast({0, 0, -3}, {0, 0, 1}, 10, &hit));
    EXPECT_EQ(hit.collider->object().name, "Crate");
    // At y 0.8 the ray passes over the crate, whose top is at 0.5, and meets the rounded end of
    // the wider capsule.
    ASSERT_TRUE(world().raycast({0, 0.8f, -3}, {0, 0, 1}, 10, &hit));
    EXPECT_EQ(hit.collider->object().name, "Enemy");
    // The ray passes 0.3 above the centre of the capsule's end sphere of radius 0.5, so it enters
    // sqrt(0.25 - 0.09) = 0.4 before the middle: 3 - 0.4 = 2.6.
    EXPECT_NEAR(hit.distance, 3.f - std::sqrt(0.25f - 0.09f), 0.01f);
}

// Looks up a layer by name and uses it as a mask. An unknown name gives -1 and adds nothing to a
// mask, so no shift by a negative number takes place for it. The box named Other stands in the way
// on another layer and must not block the line.
TEST_F(PhysicsTest, LinecastAgainstNamedLayer) {
    layers::setName(9, "Parkour");
    int parkour = layers::nameToLayer("Parkour");
    ASSERT_EQ(parkour, 9);
    EXPECT_EQ(layers::nameToLayer("Missing"), -1);
    EXPECT_EQ(layers::mask({"Parkour", "Missing"}), layerBit(9));
    SceneObject& piece = box("Slide", {0, 0, 5}, {2, 2, 1});
    piece.layer = parkour;
    box("Other", {0, 0, 3}, {2, 2, 1});
    RaycastHit hit;
    ASSERT_TRUE(world().linecast({0, 0, 0}, {0, 0, 10}, &hit, layerBit(parkour)));
    EXPECT_EQ(hit.collider->object().name, "Slide");
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // The line ends at z 4, short of the piece's front at 4.5.
    EXPECT_FALSE(world().linecast({0, 0, 0}, {0, 0, 4}, &hit, layerBit(parkour)));
    // A line of zero length has no direction and must simply report no hit.
    EXPECT_FALSE(world().linecast({0, 0, 0}, {0, 0, 0}, &hit, kAllLayers));
}

// The collision setting works both ways: set for (3, 5), it is also read as (5, 3). With it off,
// the ball drops through the floor, and in 60 steps it gets far below the floor's centre at -0.5.
TEST_F(PhysicsTest, LayerMatrixStopsCollisions) {
    layers::setCollision(3, 5, false);
    EXPECT_FALSE(layers::collides(5, 3));
    SceneObject& floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    floor.layer = 3;
    SceneObject& b = ball("Ball", {0, 1, 0});
    b.layer = 5;
    step(60);
    EXPECT_LT(b.position().y, -0.5f);
}

// The strength fades linearly with distance: 1 - 1/2 leaves half of 10 at distance 1 in a radius
// of 2. The upward modifier changes the direction but not the strength, so the speed stays 5. The
// velocity is cleared between the cases because impulses add up.
TEST_F(PhysicsTest, ExplosionImpulsePushesAwayAndUp) {
    SceneObject& b = ball("Ball", {1, 0, 0});
    auto* rb = b.getComponent<Rigidbody>();
    rb->useGravity = false;
    step();
    rb->addExplosionForce(10, {0, 0, 0}, 2, 0, ForceMode::Impulse);
    Vec3 v = rb->velocity();
    // Half the force at half the radius, mass 1, straight away from the centre.
    EXPECT_NEAR(v.x, 5.f, 1e-3f);
    EXPECT_NEAR(v.y, 0.f, 1e-3f);
    rb->setVelocity({});
    rb->addExplosionForce(10, {0, 0, 0}, 2, 1, ForceMode::Impulse);
    v = rb->velocity();
    EXPECT_GT(v.y, 0.1f);  // lifted by the upward modifier
    EXPECT_GT(v.x, 0.1f);
    EXPECT_NEAR(length(v), 5.f, 1e-3f);
    rb->setVelocity({});
    // The centre is 4 away from the ball with a radius of 2, so the impulse must be nothing at
    // all, not a negative one that pulls.
    rb->addExplosionForce(10, {5, 0, 0}, 2, 0, ForceMode::Impulse);  // out of range
    EXPECT_NEAR(length(rb->velocity()), 0.f, 1e-6f);
    step(5);
    EXPECT_NEAR(b.position().x, 1.f, 1e-4f);
}

TEST_F(PhysicsTest, ReleasingConstraintsThenExplosionInOneCall) {
    // A frozen enemy set free and blown away in the same contact call.
    SceneObject& e = ball("Enemy", {0, 0, 0}, 0.5f, kFreezeAll);
    auto* rb = e.getComponent<Rigidbody>();
    rb->useGravity = false;
    step();
    rb->addExplosionForce(100, {0, 0, -0.5f}, 2, 0, ForceMode::Impulse);
    EXPECT_NEAR(length(rb->velocity()), 0.f, 1e-6f);  // frozen: nothing moves it
    // Has to work at once, without a step, or the impulse on the next line would be lost like the
    // first one. The blocked impulse is not stored up either.
    rb->setConstraints(0);
    rb->addExplosionForce(100, {0, 0, -0.5f}, 2, 2, ForceMode::Impulse);
    step(5);
    EXPECT_GT(e.position().z, 0.5f);
    EXPECT_GT(e.position().y, 0.5f);
}

// First x is free while y and rotation are frozen: speed 1 for 25 steps gives 0.5, and neither
// gravity nor the set spin has any effect. After the release the same spin of 3 radians per second
// turns the ball by about 34 degrees in 10 steps.
TEST_F(PhysicsTest, ConstraintsFreezeAxes) {
    SceneObject& b = ball("Ball", {0, 0, 0}, 0.5f, kFreezePositionY | kFreezeRotation);
    auto* rb = b.getComponent<Rigidbody>();
    rb->setVelocity({1, 0, 0});
    rb->setAngularVelocity({0, 3, 0});
    step(25);
    EXPECT_NEAR(b.position().y, 0.f, 1e-4f);  // gravity does not pull a frozen y
    EXPECT_NEAR(b.position().x, 0.5f, 0.02f);
    EXPECT_NEAR(angleBetween(b.rotation(), Quat::identity()), 0.f, 1e-3f);
    rb->setConstraints(0);
    rb->setAngularVelocity({0, 3, 0});
    step(10);
    EXPECT_LT(b.position().y, -0.05f);
    EXPECT_GT(angleBetween(b.rotation(), Quat::identity()), 10.f);
}

// Removing the body turns a falling object into a static collider in the place it has reached. It
// must stop there, still be found by rays and carry other bodies, and follow its object when code
// moves it.
TEST_F(PhysicsTest, RigidbodyDestroyedWhileColliderStays) {
    box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    SceneObject& tree = ball("Tree", {0, 3, 0});
    step(10);
    float y = tree.position().y;
    scene().destroy(*tree.getComponent<Rigidbody>());
    step();  // the destroy happens at the end of the frame
    EXPECT_EQ(tree.getComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(tree.getComponent<Collider>()->attachedRigidbody(), nullptr);
    EXPECT_LT(std::fabs(tree.position().y - y), 0.2f);
    float stopped = tree.position().y;
    step(10);
    EXPECT_FLOAT_EQ(tree.position().y, stopped);  // no longer falls
    // Still a static collider: rays hit it, bodies land on it.
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0, 10, 0}, {0, -1, 0}, 20, &hit));
    EXPECT_EQ(hit.collider->object().name, "Tree");
    // Placed 0.1 above the tree: two radii of 0.5 put the resting distance at 1, so 20 steps are
    // enough to land and settle.
    SceneObject& hero = ball("Hero", {0, stopped + 1.1f, 0});
    auto& hl = log(hero);
    step(20);
    EXPECT_EQ(hl.begins, 1);
    EXPECT_NEAR(hero.position().y, stopped + 1.f, 0.05f);
    // And it follows its object when code moves it.
    tree.setPosition({5, 0.5f, 0});
    ASSERT_TRUE(world().raycast({5, 10, 0}, {0, -1, 0}, 20, &hit));
    EXPECT_EQ(hit.collider->object().name, "Tree");
}

struct StepCounter : Component {
    int steps = 0;
    float lastStep = 0;
    // Inside the hook, time().frameTime() is the length of the physics step and not that of the
    // rendered frame.
    void onPhysicsStep() override {
        ++steps;
        lastStep = time().frameTime();
    }
};

// Slow motion shortens the step instead of running fewer of them. 100 steps of 0.003 s are 0.3 s
// of game time, so the speed is 9.81 * 0.3 and the fall 0.5 * 9.81 * 0.09, about 0.44.
TEST_F(PhysicsTest, SlowMotionStepIsOneBulletStep) {
    SceneObject& b = ball("Ball", {0, 10, 0});
    auto& counter = b.addComponent<StepCounter>();
    engine.time.timeScale = 0.15f;
    engine.time.physicsStep = 0.003f;
    step();  // one frame of 0.02 s real time at scale 0.15 is exactly one step of 0.003 s
    EXPECT_EQ(counter.steps, 1);
    EXPECT_FLOAT_EQ(counter.lastStep, 0.003f);
    // One step of 0.003 s under gravity: v = g t.
    EXPECT_NEAR(b.getComponent<Rigidbody>()->velocity().y, -9.81f * 0.003f, 1e-4f);
    step(99);
    EXPECT_EQ(counter.steps, 100);
    EXPECT_NEAR(b.getComponent<Rigidbody>()->velocity().y, -9.81f * 0.3f, 1e-3f);
    EXPECT_NEAR(b.position().y, 10.f - 0.5f * 9.81f * 0.09f, 0.02f);
}

// An object's scale applies to a collider's centre as well as its size: the centre 0.5 becomes 1
// and the height 1 becomes 2, which puts the box between y 0 and 2. The second half checks that a
// collider on a child moves with the body above it.
TEST_F(PhysicsTest, ScaledBoxAndChildColliderMoveWithBody) {
    SceneObject* root = nullptr;
    scene().build([&] {
        root = &scene().createObject("Root");
        root->setLocalScale({2, 2, 2});
        root->setPosition({0, 0, 0});
        root->addComponent<BoxCollider>().center = {0, 0.5f,
                                                    0};  // 2 x 2 x 2 once scaled, from 0 to 2
    });
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0, 10, 0}, {0, -1, 0}, 20, &hit));
    EXPECT_NEAR(hit.point.y, 2.f, 1e-3f);
    auto* box = root->getComponent<BoxCollider>();
    EXPECT_NEAR(box->bounds().min.y, 0.f, 1e-5f);
    EXPECT_NEAR(box->bounds().max.x, 1.f, 1e-5f);

    SceneObject* body = nullptr;
    scene().build([&] {
        body = &scene().createObject("Body");
        body->setPosition({5, 5, 0});
        body->addComponent<Rigidbody>().useGravity = false;
        auto& child = scene().createObject("Arm", body);
        child.setLocalPosition({1, 0, 0});
        child.addComponent<SphereCollider>().radius = 0.25f;
    });
    auto* arm = body->find("Arm")->getComponent<Collider>();
    // Holds right after the build, without a step, since the child was created under the body.
    EXPECT_EQ(arm->attachedRigidbody(), body->getComponent<Rigidbody>());
    body->getComponent<Rigidbody>()->setVelocity({0, 0, 1});
    step(50);
    // Speed 1 for 50 steps carries the body to z 1. The arm hangs 1 to its side at x 6, and its
    // radius of 0.25 puts its top at y 5.25.
    ASSERT_TRUE(world().raycast({6, 10, 1}, {0, -1, 0}, 20, &hit));
    EXPECT_EQ(hit.collider, arm);
    EXPECT_NEAR(hit.point.y, 5.25f, 0.02f);
}

}  // namespace
}  // namespace kr::test
