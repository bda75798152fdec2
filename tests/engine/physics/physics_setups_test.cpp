// The body set-ups the game uses: hero against enemies, kick volumes, trees, compounds.
#include <ostream>
#include <string>

#include "tests/engine/physics/physics_fixture.h"

namespace kr::test {
namespace {

using namespace kr::constraints;

// A frozen body with two capsules in a fixed order: the solid one first, then the wider trigger.
// Tests pick the solid one as index 0 of getComponents, so the order of the addComponent calls
// matters.
SceneObject& enemy(Scene& s, const std::string& name, Vec3 pos) {
    SceneObject* e = nullptr;
    s.build([&] {
        e = &s.createObject(name);
        e->tag = "Enemy";
        e->setPosition(pos);
        e->addComponent<CapsuleCollider>();
        auto& kick = e->addComponent<CapsuleCollider>();
        kick.radius = 1.2f;
        kick.isTrigger = true;
        e->addComponent<Rigidbody>().constraints = kFreezeAll;
    });
    return *e;
}

// A hero moved by code, its body kinematic, with a solid capsule and a kick trigger.
SceneObject& hero(Scene& s, Vec3 pos) {
    SceneObject* h = nullptr;
    s.build([&] {
        h = &s.createObject("Player");
        h->tag = "Player";
        h->setPosition(pos);
        h->addComponent<CapsuleCollider>().radius = 0.4f;
        auto& rb = h->addComponent<Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
    });
    return *h;
}

// The hero advances 0.1 per step towards an enemy at z 4. The kick volume (1.2) and the hero (0.4)
// meet at a distance of 1.6, near z 2.4, well before the solid capsules touch. 40 steps would take
// the hero to the enemy's centre, so the loop is long enough.
TEST_F(PhysicsTest, HeroRunsIntoFrozenEnemyTriggerThenBody) {
    SceneObject& e = enemy(scene(), "Enemy", {0, 0, 4});
    auto& el = log(e);
    SceneObject& h = hero(scene(), {0, 0, 0});
    auto& hl = log(h);
    int kickAt = -1, touchAt = -1;
    for (int i = 0; i < 40 && touchAt < 0; ++i) {
        h.translate({0, 0, 0.1f});
        step();
        // Keeps the first step in which the trigger was heard. A begin in the same step as the
        // touch would make both indices equal and fail the order check below.
        if (kickAt < 0 && hl.triggerBegins > 0) kickAt = i;
        if (hl.begins > 0) touchAt = i;
    }
    ASSERT_GE(kickAt, 0);
    ASSERT_GE(touchAt, 0);
    EXPECT_LT(kickAt, touchAt);  // the kick volume first, then the body
    EXPECT_EQ(el.triggerBegins, 1);
    EXPECT_EQ(el.begins, 1);
    EXPECT_EQ(el.lastBegin.other->name, "Player");
    // The enemy's solid capsule is the contact's own collider.
    EXPECT_EQ(el.lastBegin.ownCollider, e.getComponents<Collider>()[0]);
    ASSERT_FALSE(el.lastBegin.points.empty());
    EXPECT_GT(el.lastBegin.points[0].normal.z, 0.5f);  // from the hero towards the enemy
}

// Counts begins whatever its enabled flag says, as the hooks do not look at it.
struct Disabled : Component {
    int begins = 0, triggers = 0;
    void onContactBegin(const Contact&) override { ++begins; }
    void onTriggerBegin(Collider&) override { ++triggers; }
};

// Disabling a component does not cut it off from contact calls; here the component is disabled,
// not a collider. The hero appears 0.7 from the enemy, inside both its solid capsule and its kick
// volume, so one step must bring one begin of each kind.
TEST_F(PhysicsTest, DisabledComponentStillHearsContacts) {
    SceneObject& e = enemy(scene(), "Enemy", {0, 0, 0});
    auto& d = e.addComponent<Disabled>();
    d.setEnabled(false);
    SceneObject& h = hero(scene(), {0, 0, 0.7f});
    (void)h;
    step();
    EXPECT_EQ(d.begins, 1);
    EXPECT_EQ(d.triggers, 1);
}

// Follows a tree whose body is removed while it overlaps the floor. The calls depend on the frame:
// begin in the first step, stay in the step where the destroy is still pending, end in the one
// after, then silence, because neither side has a body any more.
TEST_F(PhysicsTest, TreeSpawnedOverlappingFloorHearsItThenSettles) {
    box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    SceneObject* tree = nullptr;
    scene().build([&] {
        tree = &scene().createObject("Tree");
        tree->setPosition({0, 0.9f, 0});
        tree->addComponent<CapsuleCollider>();
        tree->addComponent<Rigidbody>().constraints = kFreezeAll;
    });
    auto& tl = log(*tree);
    step();
    EXPECT_EQ(tl.begins, 1);
    scene().destroy(*tree->getComponent<Rigidbody>());
    step();  // still a body in this step; the destroy comes at the end of the frame
    EXPECT_EQ(tl.ends, 0);
    step();
    // Static against static: the contact is over and nothing more is heard.
    EXPECT_EQ(tl.ends, 1);
    step(5);
    // The single stay comes from the step that ran while the destroy was pending; the five steps
    // after the end add none.
    EXPECT_EQ(tl.stays, 1);
    // Exact equality is meant: the tree was frozen first and static afterwards, so the overlap
    // with the floor must never push it out.
    EXPECT_EQ(tree->position().y, 0.9f);
    // The hero touching the settled tree is still heard.
    SceneObject& h = hero(scene(), {0.8f, 0.9f, 0});
    (void)h;
    step();
    // The first begin was the floor, the second is the hero. Its capsule of radius 0.4 stands 0.8
    // away and so overlaps the tree.
    EXPECT_EQ(tl.begins, 2);
}

// A contact of a child's collider is heard twice, by the object that holds the body and by the
// child that holds the collider, and ownCollider tells the root which part touched. The foot hangs
// 1 below the root and has radius 0.5, so the root comes to rest at y 1.5.
TEST_F(PhysicsTest, ChildColliderContactsReachTheBodyObject) {
    SceneObject* root = nullptr;
    scene().build([&] {
        root = &scene().createObject("Root");
        root->setPosition({0, 3, 0});
        root->addComponent<Rigidbody>();
        auto& foot = scene().createObject("Foot", root);
        foot.setLocalPosition({0, -1, 0});
        foot.addComponent<SphereCollider>().radius = 0.5f;
    });
    auto& rootLog = log(*root);
    auto& footLog = log(*root->find("Foot"));
    box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    step(100);
    EXPECT_NEAR(root->position().y, 1.5f, 0.05f);
    EXPECT_EQ(rootLog.begins, 1);
    EXPECT_EQ(footLog.begins, 1);
    EXPECT_EQ(rootLog.lastBegin.ownCollider, root->find("Foot")->getComponent<Collider>());
}

// Ignoring is set between two colliders, not between two bodies. With one sphere ignored, the
// other must still stop the body at the wall, whose front face is at z 1.75; with both ignored the
// body must pass.
TEST_F(PhysicsTest, IgnoreWorksPerColliderInsideCompounds) {
    // A body with two spheres side by side, and a wall.
    SceneObject* body = nullptr;
    scene().build([&] {
        body = &scene().createObject("Body");
        body->addComponent<SphereCollider>().center = {-1, 0, 0};
        body->addComponent<SphereCollider>().center = {1, 0, 0};
        auto& rb = body->addComponent<Rigidbody>();
        rb.useGravity = false;
        // The wall hits one sphere off centre, which would turn the body around the contact and
        // spoil the straight run the position checks expect.
        rb.constraints = kFreezeRotation;
    });
    SceneObject& wall = box("Wall", {0, 0, 2}, {6, 4, 0.5f});
    auto spheres = body->getComponents<Collider>();
    auto* w = wall.getComponent<Collider>();
    auto& bl = log(*body);
    world().ignoreCollision(*spheres[0], *w);
    body->getComponent<Rigidbody>()->setVelocity({0, 0, 4});
    // 40 steps of 0.02 s at speed 4 cover 3.2 units, so an unstopped body would be far beyond the
    // 1.5 checked below.
    step(40);
    // The right sphere still stops the body; only it is heard.
    EXPECT_LT(body->position().z, 1.5f);
    EXPECT_GE(bl.begins, 1);
    EXPECT_EQ(bl.lastBegin.ownCollider, spheres[1]);
    world().ignoreCollision(*spheres[1], *w);
    // The hit took the first velocity away, so it is set again. From in front of the wall another
    // 3.2 units lead past its back face at z 2.25.
    body->getComponent<Rigidbody>()->setVelocity({0, 0, 4});
    step(40);
    EXPECT_GT(body->position().z, 3.f);  // both ignored: through
}

// A moves 5 units in 50 steps, straight through B at z 3. B is frozen and cannot be shoved aside,
// so passing z 4 proves that the pair was ignored rather than pushed apart.
TEST_F(PhysicsTest, IgnoreBetweenTwoBodies) {
    SceneObject& a = ball("A", {0, 0, 0}, 0.5f, kFreezeRotation);
    SceneObject& b = ball("B", {0, 0, 3}, 0.5f, kFreezeAll);
    a.getComponent<Rigidbody>()->useGravity = false;
    auto& al = log(a);
    world().ignoreCollision(*a.getComponent<Collider>(), *b.getComponent<Collider>());
    a.getComponent<Rigidbody>()->setVelocity({0, 0, 5});
    step(50);
    EXPECT_GT(a.position().z, 4.f);
    EXPECT_EQ(al.begins, 0);
}

// There are two ways to change a collider that is already in the world. A plain field write is
// picked up by the next step, while a setter works before the call returns. The box is centred at
// the origin, so heights 1, 3 and 5 put its top at 0.5, 1.5 and 2.5, where the ray from above must
// hit.
TEST_F(PhysicsTest, FieldWritesAfterRegistrationApplyNextStep) {
    SceneObject& wall = box("Wall", {0, 0, 0}, {1, 1, 1});
    auto* c = wall.getComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, &hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    c->size = {1, 3, 1};
    step();
    ASSERT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, &hit));
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
    c->setSize({1, 5, 1});  // setters apply at once
    ASSERT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, &hit));
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
    // A layer changed by code counts for rays at once.
    wall.layer = 6;
    // The same ray is asked twice with different masks: the old layer 0 must no longer find the
    // box and the new layer 6 must, with no step in between.
    EXPECT_FALSE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, &hit, layerBit(0)));
    EXPECT_TRUE(world().raycast({0, 5, 0}, {0, -1, 0}, 10, &hit, layerBit(6)));
}

// Rays against rotated and scaled shapes, from several sides.
struct RayCase {
    // Also becomes the last part of the test's name, so it must be unique among the cases and made
    // of letters and digits, as GoogleTest demands.
    const char* name;
    ColliderShape shape;
    Vec3 euler;
    Vec3 origin, dir;
    float distance;  // -1: miss
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failing case
// would be shown as raw bytes.
void PrintTo(const RayCase& c, std::ostream* os) { *os << c.name; }

struct RayShapes : PhysicsTest, ::testing::WithParamInterface<RayCase> {};

// Builds one shape at the origin, turned by the case's angles, and casts one ray of length 10 at
// it. A negative distance stands for an expected miss and ends the test early, since hit then
// holds nothing to check.
TEST_P(RayShapes, Distance) {
    const RayCase& rc = GetParam();
    scene().build([&] {
        auto& o = scene().createObject("Shape");
        o.setPosition({0, 0, 0});
        o.setEulerAngles(rc.euler);
        if (rc.shape == ColliderShape::Box) o.addComponent<BoxCollider>().size = {2, 1, 4};
        if (rc.shape == ColliderShape::Sphere) o.addComponent<SphereCollider>().radius = 1;
        if (rc.shape == ColliderShape::Capsule) {
            auto& c = o.addComponent<CapsuleCollider>();
            c.radius = 0.5f;
            c.height = 3;
            // Lays the capsule along z. With height 3 its ends are at z -1.5 and 1.5, so a ray
            // from z -5 travels 3.5 to reach it.
            c.direction = 2;
        }
    });
    RaycastHit hit;
    bool got = world().raycast(rc.origin, rc.dir, 10, &hit);
    if (rc.distance < 0) {
        EXPECT_FALSE(got);
        return;
    }
    ASSERT_TRUE(got);
    EXPECT_NEAR(hit.distance, rc.distance, 1e-3f);
    // The normal faces the ray.
    EXPECT_LT(dot(hit.normal, normalize(rc.dir)), 0.f);
}

// The distances follow from the shapes' sizes. The 2 x 1 x 4 box reaches z -2, so a ray from -5
// travels 3; turned by 90 degrees around y its width of 2 lies along z and the ray travels 4. Rays
// that start inside a shape count as misses, also in the rounded end of the capsule at z 1.2.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RayShapes,
    ::testing::Values(
        RayCase{"BoxFront", ColliderShape::Box, {0, 0, 0}, {0, 0, -5}, {0, 0, 1}, 3},
        RayCase{"BoxTurned", ColliderShape::Box, {0, 90, 0}, {0, 0, -5}, {0, 0, 1}, 4},
        RayCase{"BoxSideMiss", ColliderShape::Box, {0, 0, 0}, {1.5f, 0, -5}, {0, 0, 1}, -1},
        RayCase{"BoxInside", ColliderShape::Box, {0, 0, 0}, {0, 0, 1}, {0, 0, 1}, -1},
        RayCase{"Sphere", ColliderShape::Sphere, {0, 0, 0}, {0, 5, 0}, {0, -1, 0}, 4},
        RayCase{"SphereBehind", ColliderShape::Sphere, {0, 0, 0}, {0, 5, 0}, {0, 1, 0}, -1},
        RayCase{"CapsuleEnd", ColliderShape::Capsule, {0, 0, 0}, {0, 0, -5}, {0, 0, 1}, 3.5f},
        RayCase{"CapsuleSide", ColliderShape::Capsule, {0, 0, 0}, {-5, 0, 0.5f}, {1, 0, 0}, 4.5f},
        RayCase{"CapsuleTurned", ColliderShape::Capsule, {0, 90, 0}, {-5, 0, 0}, {1, 0, 0}, 3.5f},
        RayCase{"CapsuleInside", ColliderShape::Capsule, {0, 0, 0}, {0, 0, 1.2f}, {1, 0, 0}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// The bomb flies 5 units in 50 steps. Its blast volume (1.5) meets the hero's capsule (0.4) once
// the bomb passes z 4.1, while the solid sphere (0.3) would need z 5.3. So the one trigger begin
// comes from the volume alone, and no solid hit slows the bomb.
TEST_F(PhysicsTest, TriggerOnBodyFollowsDynamicBody) {
    // A bomb pushed by physics carries its blast volume along.
    SceneObject* bomb = nullptr;
    scene().build([&] {
        bomb = &scene().createObject("Bomb");
        bomb->setPosition({0, 0, 0});
        bomb->addComponent<SphereCollider>().radius = 0.3f;
        auto& blast = bomb->addComponent<SphereCollider>();
        blast.radius = 1.5f;
        blast.isTrigger = true;
        bomb->addComponent<Rigidbody>().useGravity = false;
    });
    SceneObject& h = hero(scene(), {0, 0, 6});
    auto& hl = log(h);
    bomb->getComponent<Rigidbody>()->setVelocity({0, 0, 5});
    step(50);
    EXPECT_GT(bomb->position().z, 4.5f);
    EXPECT_EQ(hl.triggerBegins, 1);  // the volume reached the hero
    // Trigger on the bomb's side too: its own object hears it.
    EXPECT_EQ(bomb->getComponents<Collider>()[1]->attachedRigidbody(),
              bomb->getComponent<Rigidbody>());
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

// A static collider joins a body when its object is parented below it and leaves again when
// unparented. The test takes a step after each setParent before it asks for the body. The gun
// keeps its place in the world, x 3, when it gets its parent, which is why the ray is cast down
// there.
TEST_F(PhysicsTest, ReparentingUnderABodyJoinsIt) {
    // Frozen rotation keeps the gun, 3 units off to the side, from swinging around the body.
    SceneObject& body = ball("Body", {0, 5, 0}, 0.5f, constraints::kFreezeRotation);
    body.getComponent<Rigidbody>()->useGravity = false;
    SceneObject& gun = box("Gun", {3, 5, 0}, {0.5f, 0.5f, 0.5f});
    auto* gc = gun.getComponent<Collider>();
    EXPECT_EQ(gc->attachedRigidbody(), nullptr);
    gun.setParent(&body);
    step();
    EXPECT_EQ(gc->attachedRigidbody(), body.getComponent<Rigidbody>());
    body.getComponent<Rigidbody>()->setVelocity({0, 0, 2});
    step(25);
    // Speed 2 for 25 steps of 0.02 s moves the body, and the gun with it, by 1.
    EXPECT_NEAR(gun.position().z, 1.f, 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({3, 10, gun.position().z}, {0, -1, 0}, 20, &hit));
    EXPECT_EQ(hit.collider, gc);
    gun.setParent(nullptr);
    step();
    EXPECT_EQ(gc->attachedRigidbody(), nullptr);
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

// Bullet puts a body to sleep after it has been still for a while; 200 steps give it 4 s. The
// resting contact must survive that: one stay per step goes on and no end is reported, so game
// code cannot tell sleep from rest.
TEST_F(PhysicsTest, SleepingBodyKeepsItsContactAndWakesWhenPushed) {
    box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject& b = ball("Ball", {0, 0.5f, 0});
    auto& bl = log(b);
    step(200);
    auto* rb = b.getComponent<Rigidbody>();
    ASSERT_TRUE(rb->isSleeping());
    int stays = bl.stays;
    step(5);
    EXPECT_EQ(bl.stays, stays + 5);
    EXPECT_EQ(bl.ends, 0);
    // A kinematic pusher wakes it.
    SceneObject& pusher = ball("Pusher", {-3, 0.5f, 0}, 0.5f, 0, true);
    // The pusher moves from x -3 to x 1. The two spheres of radius 0.5 meet when it reaches -1,
    // about halfway, and the rest of the way shoves the ball along.
    for (int i = 0; i < 40; ++i) {
        pusher.translate({0.1f, 0, 0});
        step();
    }
    EXPECT_FALSE(rb->isSleeping());
    EXPECT_GT(b.position().x, 0.5f);
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

// The hero as the game builds it: a dynamic capsule with frozen rotation, on a floor, moved by
// setting its position every frame. It passes through a parkour piece by ignoring the piece's
// body while inside the piece's trigger volume.
struct Runner : Component {
    bool passing = true;  // ignore the body when entering the volume
    // inCollider is the brake of ParkourRun::run, which moves the hero just while it is false. A
    // lost contact end would leave the hero stuck for good.
    bool inTrigger = false, inCollider = false;
    int solidBegins = 0;
    Collider* mine() { return object().getComponent<Collider>(); }
    // other is the piece's trigger, but the collider to ignore is the solid one. getComponent
    // returns the first collider of the object, so the piece must have its solid box added before
    // its volume.
    void onTriggerBegin(Collider& other) override {
        if (!passing) return;
        inTrigger = true;
        scene().system<PhysicsWorld>().ignoreCollision(*other.object().getComponent<Collider>(),
                                                       *mine());
    }
    // Does not ask for passing, so a pair that was ignored by other means is also restored once
    // the hero leaves the volume.
    void onTriggerEnd(Collider& other) override {
        inTrigger = false;
        scene().system<PhysicsWorld>().ignoreCollision(*other.object().getComponent<Collider>(),
                                                       *mine(), false);
    }
    void onContactBegin(const Contact& c) override {
        // The hero also touches the floor; without the tag check that contact would set the brake.
        if (c.other->tag != "Parkour") return;
        inCollider = true;
        ++solidBegins;
    }
    void onContactEnd(const Contact& c) override {
        if (c.other->tag == "Parkour") inCollider = false;
    }
};

// The piece stands at z 5 with its solid front at 4.5 and its volume's front at 3.8. A hero of
// radius 0.3 therefore enters the volume at about z 3.5 and would touch the body at 4.2, which
// leaves several frames to set up the ignoring.
struct ParkourRun : PhysicsTest {
    SceneObject* piece = nullptr;
    SceneObject* hero = nullptr;
    Runner* runner = nullptr;
    void SetUp() override {
        // Must come first, as it opens the scene that box and build use.
        PhysicsTest::SetUp();
        box("Floor", {0, -0.5f, 0}, {10, 1, 30});
        scene().build([&] {
            piece = &scene().createObject("Flip");
            piece->tag = "Parkour";
            piece->setPosition({0, 0.5f, 5});
            piece->addComponent<BoxCollider>().size = {3, 1, 1};
            auto& volume = piece->addComponent<BoxCollider>();
            volume.size = {3.4f, 2.5f, 2.4f};
            volume.isTrigger = true;
            hero = &scene().createObject("Player");
            hero->tag = "Player";
            hero->setPosition({0, 0.9f, 0});
            auto& capsule = hero->addComponent<CapsuleCollider>();
            capsule.radius = 0.3f;
            capsule.height = 1.8f;
            hero->addComponent<Rigidbody>().constraints = constraints::kFreezeRotation;
            runner = &hero->addComponent<Runner>();
        });
        step(10);  // settle on the floor
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            // 0.1 per frame, a speed of 5 at the default step of 0.02 s. The hero waits while the
            // body holds it.
            if (!runner->inCollider) hero->translate({0, 0, 5 * 0.02f});
            step();
        }
    }
};

// 100 frames cover 10 units if nothing holds the hero up. Besides the distance, the test checks
// that the pair collides again after the volume is left, and that the hero stayed at floor height
// instead of climbing over the piece.
TEST_F(ParkourRun, PassesThroughThePiece) {
    run(100);
    EXPECT_GT(hero->position().z, 9.f);
    EXPECT_EQ(runner->solidBegins, 0);
    EXPECT_FALSE(runner->inTrigger);
    EXPECT_FALSE(world().isIgnoringCollision(*piece->getComponent<Collider>(), *runner->mine()));
    EXPECT_NEAR(hero->position().y, 0.9f, 0.05f);
}

// With passing off, the hero runs into the body and is held there near z 4.2. Ignoring the pair
// must then report the contact's end by itself, because run moves the hero no further while
// inCollider is set.
TEST_F(ParkourRun, StoppedByTheBodyThenIgnoringEndsTheContact) {
    runner->passing = false;
    // Pushed back by the body, the hero may leave and touch it again while held.
    for (int i = 0; i < 100 && !runner->inCollider; ++i) run(1);
    ASSERT_TRUE(runner->inCollider);
    EXPECT_LT(hero->position().z, 4.4f);
    int begins = runner->solidBegins;
    // Ignoring while touching reports the end, so the hero can move on.
    world().ignoreCollision(*piece->getComponent<Collider>(), *runner->mine());
    // No step has run since ignoreCollision, so the end was delivered inside that call.
    EXPECT_FALSE(runner->inCollider);
    // The volume was entered long ago, so this flag does not start the ignoring; the call above
    // did. It lasts until onTriggerEnd lifts it behind the piece.
    runner->passing = true;
    run(100);
    EXPECT_GT(hero->position().z, 9.f);
    EXPECT_EQ(runner->solidBegins, begins);
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

TEST_F(PhysicsTest, KinematicVelocityFollowsMovesButNotTeleports) {
    SceneObject& k = ball("Mover", {0, 0, 0}, 0.5f, 0, true);
    auto* rb = k.getComponent<Rigidbody>();
    step();
    k.translate({0.1f, 0, 0});
    step();
    EXPECT_NEAR(rb->velocity().x, 5.f, 1e-3f);  // 0.1 per 0.02 s step
    k.setPosition({40, 0, 0});
    step();
    EXPECT_NEAR(length(rb->velocity()), 0.f, 1e-4f);
    step();
    EXPECT_NEAR(length(rb->velocity()), 0.f, 1e-4f);
}

// Two triggers do notice each other when both belong to bodies, kinematic or frozen. Both sides
// hear one begin in the first step, the second step adds a stay, and no solid contact is reported.
TEST_F(PhysicsTest, TwoTriggersOnBodiesMeet) {
    SceneObject* a = nullptr;
    SceneObject* b = nullptr;
    scene().build([&] {
        a = &scene().createObject("A");
        auto& ta = a->addComponent<SphereCollider>();
        ta.isTrigger = true;
        a->addComponent<Rigidbody>().isKinematic = true;
        b = &scene().createObject("B");
        b->setPosition({0.8f, 0, 0});
        auto& tb = b->addComponent<SphereCollider>();
        tb.isTrigger = true;
        b->addComponent<Rigidbody>().constraints = constraints::kFreezeAll;
    });
    auto& al = log(*a);
    auto& bl = log(*b);
    step(2);
    EXPECT_EQ(al.triggerBegins, 1);
    EXPECT_EQ(bl.triggerBegins, 1);
    EXPECT_EQ(al.triggerStays, 1);
    EXPECT_EQ(al.begins + bl.begins, 0);
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

struct EndCounter : Component {
    // Points to a counter in the test, since the component itself is gone by the time the count is
    // read.
    int* ends = nullptr;
    void onContactEnd(const Contact&) override { ++*ends; }
};

// When an object is destroyed, its partner hears the contact end but its own components do not.
// The floor has no Rigidbody, so a body count of zero means the ball's body has gone, and the last
// two steps show that the end is not reported again.
TEST_F(PhysicsTest, DestroyedObjectEndsContactsWithoutCallingItsOwnCode) {
    SceneObject& floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10});
    auto& fl = log(floor);
    SceneObject& b = ball("Ball", {0, 0.5f, 0});
    int ballEnds = 0;
    b.addComponent<EndCounter>().ends = &ballEnds;
    step(2);
    ASSERT_EQ(fl.begins, 1);
    b.destroy();
    step();  // the destroy comes at the end of this frame
    EXPECT_EQ(fl.ends, 1);
    EXPECT_EQ(ballEnds, 0);
    EXPECT_EQ(world().contactPairCount(), 0u);
    EXPECT_EQ(world().bodyCount(), 0u);
    step(2);
    EXPECT_EQ(fl.ends, 1);
}

}  // namespace
}  // namespace kr::test
