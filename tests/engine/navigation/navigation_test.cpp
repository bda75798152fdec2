/*
 * Builds navigation meshes from box colliders and checks how agents walk on them. The NavTest
 * fixture keeps the level's boxes under one root; surface() makes a NavSurface reading that root,
 * its build() makes the mesh, and agents near it are seated on it. Tests then give destinations,
 * step the engine and look at positions, since hasPath() turning false is the sign of arrival.
 * Others read the collected triangles directly, without building a mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_geometry.h"
#include "engine/navigation/nav_surface.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/engine.h"

using namespace kr;

namespace {

// Layer numbers, not masks: surface() turns them into bits with layerBit(), while box() stores the
// number as it is.
constexpr int kGround = 0;
constexpr int kWall = 5;

// level is the root that box() and surface() use by default. scene().clear() and opening the scene
// again destroy it, so a test that does either must create a new one before adding boxes.
struct NavTest : ::testing::Test {
    Engine engine;
    SceneObject* level = nullptr;

    void SetUp() override {
        engine.addScene("nav", [](Scene&) {});
        engine.openScene(0);
        level = &scene().createObject("level");
    }
    Scene& scene() { return engine.activeScene(); }

    // The size is the full extent and the centre is a world position. A box under another parent
    // than level is not seen by surfaces that read level.
    SceneObject& box(Vec3 centre, Vec3 size, int layer, SceneObject* parent = nullptr) {
        SceneObject* o = nullptr;
        scene().build([&] {
            o = &scene().createObject("box", parent ? parent : level);
            o->layer = layer;
            o->setPosition(centre);
            o->addComponent<BoxCollider>().size = size;
        });
        return *o;
    }
    // A floor slab whose top is at y = 0.
    SceneObject& floor(float x, float z, float w = 8, float d = 10) {
        // x and z give the centre, w and d the full width and depth: floor(0, 0) covers x from -4
        // to 4 and z from -5 to 5.
        return box({x, -0.5f, z}, {w, 1, d}, kGround);
    }
    // Only sets the surface up; the caller runs build() once the boxes are in place. Boxes on
    // kGround give walkable ground and those on kWall are cut out of it.
    NavSurface& surface(SceneObject* root = nullptr) {
        NavSurface* s = nullptr;
        scene().build([&] {
            auto& o = scene().createObject("surface");
            s = &o.addComponent<NavSurface>();
            s->sourceRoot = root ? root : level;
            s->walkableLayers = layerBit(kGround);
            s->obstacleLayers = layerBit(kWall);
        });
        return *s;
    }
    // The position is set before the component is added, so the agent looks for ground where it
    // was put and not at the origin.
    NavAgent& agent(Vec3 at, float yaw = 0) {
        NavAgent* a = nullptr;
        scene().build([&] {
            auto& o = scene().createObject("agent");
            o.setPosition(at);
            o.setEulerAngles({0, yaw, 0});
            a = &o.addComponent<NavAgent>();
        });
        return *a;
    }
    // Runs frames until `done` or `seconds` pass; returns the time taken (or -1).
    template <class F>
    float runUntil(F done, float seconds, float dt = 0.02f) {
        // Checks after each step, so success returns at least dt. Callers can therefore tell it
        // from the timeout's -1 by asking for more than 0.
        for (float t = 0; t < seconds; t += dt) {
            engine.step(dt);
            if (done()) return t + dt;
        }
        return -1;
    }
    void run(float seconds, float dt = 0.02f) {
        runUntil([] { return false; }, seconds, dt);
    }
};

// Leaves out height, because an agent's pivot can stand above the ground while its goal lies on
// it.
float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

TEST_F(NavTest, AgentReachesItsDestinationAndStopsWithinStoppingDistance) {
    for (float stopping : {0.f, 1.5f}) {
        SCOPED_TRACE(stopping);
        floor(0, 0, 10, 10);
        ASSERT_TRUE(surface().build());
        auto& a = agent({0, 0.54f, -3});
        a.stoppingDistance = stopping;
        a.baseOffset = 0.54f;  // the pivot stands above the ground
        ASSERT_TRUE(a.isOnMesh());
        Vec3 goal{0.5f, 0, 3};
        ASSERT_TRUE(a.setDestination(goal));
        EXPECT_TRUE(a.hasPath());
        run(0.5f);
        EXPECT_TRUE(a.hasPath()) << "true while moving";
        EXPECT_GT(length(a.velocity()), 1.f);
        ASSERT_GT(runUntil([&] { return !a.hasPath(); }, 6), 0) << "arrives";
        // The path can end while the agent is still braking, so it gets a second to come to rest
        // before its distance is measured.
        run(1);
        float d = flatDistance(a.object().position(), goal);
        // With a stopping distance of 1.5 the agent must rest between 1.2 and 1.65 m from the
        // goal. With 0 only the upper bound, 0.15 m, has any effect.
        EXPECT_LE(d, stopping + 0.15f);
        EXPECT_GE(d, stopping - 0.3f);
        EXPECT_LT(length(a.velocity()), 0.01f);
        EXPECT_NEAR(a.object().position().y, 0.54f, 0.01f) << "stands on the floor top";
        scene().clear();
        level = &scene().createObject("level");
    }
}

TEST_F(NavTest, AgentsStandOnTheGroundNotACellAboveIt) {
    // Tops on a cell boundary of the grid and between two.
    for (float top : {0.f, 1.23f, -0.37f}) {
        SCOPED_TRACE(top);
        // The box is 1 m high, so its centre lies half a metre under the top: a top at 1.23 needs
        // a centre at 0.73.
        box({0, top - 0.5f, 0}, {8, 1, 10}, kGround);
        ASSERT_TRUE(surface().build());
        auto& a = agent({0, top, -3});
        ASSERT_TRUE(a.isOnMesh());
        EXPECT_NEAR(a.object().position().y, top, 0.01f) << "seated";
        ASSERT_TRUE(a.setDestination({0, top, 3}));
        run(1);
        // Makes sure that the agent is really on its way from z = -3; otherwise the height check
        // below would only test the seated pose again.
        EXPECT_GT(a.object().position().z, -1.f);
        EXPECT_NEAR(a.object().position().y, top, 0.01f) << "walking";
        scene().clear();
        level = &scene().createObject("level");
    }
}

TEST_F(NavTest, WalksRoundACarvedObstacleAcrossTwoJoinedFloors) {
    floor(0, 0);
    floor(0, 10);
    // A wall across both floors' seam with a gap at the +x side.
    box({-1, 0.5f, 5}, {6, 1, 1}, kWall);
    auto& s = surface();
    ASSERT_TRUE(s.build());
    EXPECT_GT(s.polygonCount(), 0);
    auto& nav = scene().system<NavigationSystem>();
    // The wall covers x from -4 to 2 and z from 4.5 to 5.5, so its edge is 0.5 m from this point
    // and a search of 0.4 m finds no ground.
    EXPECT_FALSE(nav.samplePosition({-1, 0, 5}, 0.4f, nullptr)) << "the wall is carved out";
    EXPECT_TRUE(nav.samplePosition({0, 0, 12}, 0.4f, nullptr)) << "the second floor is ground";

    auto& a = agent({-1, 0, 1});
    Vec3 goal{-1, 0, 9};
    ASSERT_TRUE(a.setDestination(goal));
    float maxX = -10;
    bool touchedWall = false;
    float t = runUntil(
        [&] {
            Vec3 p = a.object().position();
            maxX = std::max(maxX, p.x);
            // Keeps 0.45 m of clearance round the wall's end at x = 2 and its two long sides. The
            // flag is gathered every frame, since a cut corner would not show at arrival.
            touchedWall |= p.x < 2 + 0.45f && std::fabs(p.z - 5) < 0.5f + 0.45f;
            return !a.hasPath();
        },
        10);
    ASSERT_GT(t, 0);
    EXPECT_FALSE(touchedWall);
    EXPECT_GT(maxX, 2.f) << "went through the gap";
    EXPECT_LT(flatDistance(a.object().position(), goal), 0.2f);
}

TEST_F(NavTest, BuildsDuringTheSceneBuildBeforeColliderHooksRun) {
    bool built = false;
    // Everything is made in one outer build, so the colliders' own hooks have not run when the
    // surface builds. It has to find them through the scene objects, not through anything those
    // hooks set up.
    scene().build([&] {
        floor(0, 0);
        box({0, 0.5f, 0}, {2, 1, 2}, kWall);
        built = surface().build();
    });
    EXPECT_TRUE(built);
    auto& nav = scene().system<NavigationSystem>();
    EXPECT_TRUE(nav.samplePosition({0, 0, 3}, 0.4f, nullptr));
    EXPECT_FALSE(nav.samplePosition({0, 0, 0}, 0.4f, nullptr)) << "the wall was carved too";
}

TEST_F(NavTest, NoPathWithoutGroundAndBuildFailsWithoutWalkableColliders) {
    box({0, 0.5f, 0}, {2, 1, 2}, kWall);
    auto& empty = surface();
    // A wall alone gives nothing to walk on, so the build fails, leaves no mesh and gives a
    // reason. The same surface is built again below, once there is a floor.
    EXPECT_FALSE(empty.build());
    EXPECT_FALSE(empty.hasMesh());
    EXPECT_FALSE(empty.buildError().empty());
    auto& lost = agent({0, 0, 0});
    EXPECT_FALSE(lost.isOnMesh());
    EXPECT_FALSE(lost.setDestination({1, 0, 1}));
    EXPECT_FALSE(lost.hasPath());
    run(0.2f);  // an unseated agent is left alone

    // Placed before there is any floor at x = 20. The later build has to seat it without the agent
    // being touched again.
    auto& early = agent({20, 0, 0});
    EXPECT_FALSE(early.isOnMesh());
    floor(20, 0);
    ASSERT_TRUE(empty.build());
    EXPECT_TRUE(early.isOnMesh()) << "a build seats the agents waiting near it";
    auto& a = agent({20, 0, 0});
    ASSERT_TRUE(a.isOnMesh());
    EXPECT_FALSE(lost.isOnMesh()) << "still far from any ground";
    // The floor ends at x = 24, so this goal is 36 m past it. A refused destination must not leave
    // a path behind.
    EXPECT_FALSE(a.setDestination({60, 0, 0})) << "far off the surface";
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(a.setDestination({20, 20, 0})) << "high above it";
}

TEST_F(NavTest, UnreachableDestinationEndsAtTheNearestReachablePoint) {
    floor(0, 0);
    floor(0, 12);  // a 2 m gap between the floors
    ASSERT_TRUE(surface().build());
    auto& a = agent({0, 0, -2});
    // The goal is accepted although no path leads all the way: the floors cover z from -5 to 5 and
    // from 7 to 17.
    ASSERT_TRUE(a.setDestination({0, 0, 12}));
    ASSERT_GT(runUntil([&] { return !a.hasPath(); }, 8), 0) << "has-path does not hang on";
    Vec3 p = a.object().position();
    EXPECT_GT(p.z, 4.f) << "walked to the near edge";
    // The floor ends at z = 5, and the agent has to stop short of that edge.
    EXPECT_LT(p.z, 5.f);
}

TEST_F(NavTest, StoppedAgentStaysPutAndResumes) {
    floor(0, 0, 10, 20);
    ASSERT_TRUE(surface().build());
    auto& a = agent({0, 0, -8});
    ASSERT_TRUE(a.setDestination({0, 0, 8}));
    run(1);
    a.setStopped(true);
    EXPECT_TRUE(a.isStopped());
    run(1);  // time to brake
    // Taken after the braking second, so the 2 s that follow measure drift and not the rest of the
    // slowdown.
    Vec3 held = a.object().position();
    run(2);
    EXPECT_LT(distance(a.object().position(), held), 1e-3f) << "no drift";
    EXPECT_TRUE(a.hasPath()) << "the path waits";
    // No new destination is given: the agent has to finish the path it kept while stopped.
    a.setStopped(false);
    ASSERT_GT(runUntil([&] { return !a.hasPath(); }, 8), 0);
    EXPECT_LT(flatDistance(a.object().position(), {0, 0, 8}), 0.2f);
}

TEST_F(NavTest, DisabledAgentLeavesTheCrowdAndReturnsWhereItWasPut) {
    floor(0, 0, 10, 20);
    ASSERT_TRUE(surface().build());
    auto& a = agent({0, 0, -8});
    ASSERT_TRUE(a.setDestination({0, 0, 8}));
    run(0.5f);
    // Stopped before it is disabled, so that coming back unstopped below shows a real reset.
    a.setStopped(true);
    a.setEnabled(false);
    EXPECT_FALSE(a.isOnMesh());
    EXPECT_FALSE(a.hasPath());
    EXPECT_FALSE(a.setDestination({0, 0, 0}));
    a.object().setPosition({3, 0, 4});  // teleported while disabled
    run(0.5f);
    EXPECT_EQ(a.object().position(), (Vec3{3, 0, 4})) << "nobody moves a disabled agent";
    // Enabling seats the agent where its object stands now, not where it left the crowd. The stop
    // and the old destination are gone, so it waits for a new goal.
    a.setEnabled(true);
    EXPECT_TRUE(a.isOnMesh());
    EXPECT_FALSE(a.isStopped()) << "comes back moving";
    EXPECT_FALSE(a.hasPath()) << "with no old destination";
    ASSERT_TRUE(a.setDestination({3, 0, 8}));
    run(0.1f);
    EXPECT_LT(flatDistance(a.object().position(), {3, 0, 4}), 0.5f) << "paths from the new place";
    ASSERT_GT(runUntil([&] { return !a.hasPath(); }, 5), 0);
    EXPECT_LT(flatDistance(a.object().position(), {3, 0, 8}), 0.2f);
}

TEST_F(NavTest, TeleportByCodeIsFollowed) {
    floor(0, 0, 10, 20);
    ASSERT_TRUE(surface().build());
    auto& a = agent({-3, 0, -8});
    ASSERT_TRUE(a.setDestination({-3, 0, 8}));
    run(0.5f);
    // Moves an enabled agent from outside. It must carry on from the new place, neither pulled
    // back to its old one nor losing its destination.
    a.object().setPosition({3, 0, 6});
    run(0.1f);
    EXPECT_LT(flatDistance(a.object().position(), {3, 0, 6}), 0.5f);
    ASSERT_GT(runUntil([&] { return !a.hasPath(); }, 5), 0);
    EXPECT_LT(flatDistance(a.object().position(), {-3, 0, 8}), 0.2f);

    // Turning the object by code each frame is no teleport: the walk keeps its speed.
    ASSERT_TRUE(a.setDestination({-3, 0, -8}));
    run(1);
    float before = length(a.velocity());
    for (int i = 0; i < 10; ++i) {
        // Only the rotation changes here. If that counted as a teleport, the agent would be put
        // down afresh and lose its speed.
        a.object().setEulerAngles({0, float(i) * 10, 0});
        engine.step(0.02f);
    }
    EXPECT_GT(length(a.velocity()), 0.9f * before);

    // warp() moves the object at once, with no frame stepped, and returns false for a point far
    // off the surface.
    EXPECT_TRUE(a.warp({2, 0, 0}));
    EXPECT_LT(flatDistance(a.object().position(), {2, 0, 0}), 0.01f);
    EXPECT_FALSE(a.warp({50, 0, 0}));
}

TEST_F(NavTest, AngularSpeedLimitsTurningTowardsTheMotion) {
    floor(0, 0, 20, 20);
    ASSERT_TRUE(surface().build());
    auto& slow = agent({-8, 0, -4}, 0);
    slow.angularSpeed = 90;
    auto& fast = agent({-8, 0, 4}, 0);
    fast.angularSpeed = 3600;
    // Both walk towards +x: a quarter turn to the right from facing +z.
    ASSERT_TRUE(slow.setDestination({4, 0, -4}));
    ASSERT_TRUE(fast.setDestination({4, 0, 4}));
    run(0.5f);
    // 90 degrees per second for 0.5 s allows at most 45 of the 90 degrees. The lower bound leaves
    // room for the first moments, before there is a motion to turn towards.
    float slowYaw = slow.object().eulerAngles().y;
    EXPECT_LE(slowYaw, 45.5f);
    EXPECT_GE(slowYaw, 40.f);
    Vec3 v = fast.velocity();
    // 3600 degrees per second covers the quarter turn in 0.025 s, so this agent already faces its
    // velocity. Yaw is measured from +z towards +x, hence atan2(x, z), and deltaAngle copes with
    // the wrap at 360.
    EXPECT_NEAR(deltaAngle(fast.object().eulerAngles().y, std::atan2(v.x, v.z) * kRadToDeg), 0, 2);
    float before = slow.object().eulerAngles().y;
    Vec3 at = slow.object().position();
    // The slow agent still has about half its turn and most of its way to go, so any turning or
    // moving in the zero steps would break the exact comparisons.
    engine.time.timeScale = 0;
    run(0.2f);
    EXPECT_EQ(slow.object().eulerAngles().y, before) << "no turning in a zero step";
    EXPECT_EQ(slow.object().position(), at);
}

TEST_F(NavTest, RebuildAndALaterSurfaceKeepAgentsWorking) {
    floor(0, 0, 10, 20);
    auto& first = surface();
    ASSERT_TRUE(first.build());
    auto& a = agent({0, 0, -8});
    ASSERT_TRUE(a.setDestination({0, 0, 8}));
    run(0.5f);
    // Builds again under a walking agent, which must keep both its seat and its path.
    ASSERT_TRUE(first.build());
    EXPECT_TRUE(a.isOnMesh());
    EXPECT_TRUE(a.hasPath());

    // A second surface over the same floor after a wall appears: it takes the agent over.
    SceneObject& later = scene().createObject("later");
    box({0, -0.5f, 0}, {10, 1, 20}, kGround, &later);
    box({-1.5f, 0.5f, 2}, {7, 1, 1}, kWall, &later);
    auto& second = surface(&later);
    ASSERT_TRUE(second.build());
    EXPECT_GT(second.buildOrder(), first.buildOrder());
    EXPECT_TRUE(a.hasPath());
    bool touchedWall = false;
    float t = runUntil(
        [&] {
            Vec3 p = a.object().position();
            // The wall covers x from -5 to 2 and z from 1.5 to 2.5; 0.95 is its half depth of 0.5
            // plus 0.45 of clearance. On the first surface the straight way to the goal leads
            // through it.
            touchedWall |= p.x < 2 + 0.45f && std::fabs(p.z - 2) < 0.95f;
            return !a.hasPath();
        },
        10);
    ASSERT_GT(t, 0);
    EXPECT_FALSE(touchedWall) << "walks the later surface, round its wall";
    EXPECT_LT(flatDistance(a.object().position(), {0, 0, 8}), 0.2f);

    // Losing a surface re-seats its agents on what is left.
    second.object().destroy();
    // Exactly one frame, in which the agent has to move from the destroyed surface back to the
    // first one.
    run(0.02f);
    EXPECT_TRUE(a.isOnMesh());
    EXPECT_TRUE(a.setDestination({0, 0, -8}));
}

TEST_F(NavTest, ManyAgentsGrowTheCrowd) {
    floor(0, 0, 30, 30);
    ASSERT_TRUE(surface().build());
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 40; ++i)
        agents.push_back(&agent({-12.f + float(i % 8) * 3, 0, -12.f + float(i / 8) * 3}));
    // Checked after all 40 exist, so the agents added first must have kept their seats while the
    // crowd grew. They stand in five rows of eight, 3 m apart, and each goal is 8 m ahead, so the
    // goals keep that spacing too.
    for (auto* a : agents) {
        ASSERT_TRUE(a->isOnMesh());
        EXPECT_TRUE(a->setDestination(a->object().position() + Vec3{0, 0, 8}));
    }
    run(5);
    int arrived = 0;
    for (auto* a : agents) arrived += !a->hasPath();
    EXPECT_EQ(arrived, 40);
}

TEST_F(NavTest, SourcesLeaveOutTriggersDisabledDynamicAndAgentColliders) {
    floor(0, 0);                   // counted
    box({0, 3, 0}, {1, 1, 1}, 7);  // layer in neither mask
    auto& trig = box({1, 3, 0}, {1, 1, 1}, kWall);
    trig.getComponent<BoxCollider>()->setTrigger(true);
    auto& off = box({2, 3, 0}, {1, 1, 1}, kWall);
    off.getComponent<BoxCollider>()->setEnabled(false);
    auto& body = box({3, 3, 0}, {1, 1, 1}, kWall);
    body.addComponent<Rigidbody>();
    auto& carried = box({4, 3, 0}, {1, 1, 1}, kWall);
    carried.addComponent<NavAgent>();
    auto& still = box({5, 3, 0}, {1, 1, 1}, kWall);  // kinematic bodies follow code: counted
    still.addComponent<Rigidbody>().setKinematic(true);
    NavGeometry geo;
    surface().collectGeometry(geo);
    // A box gives 12 triangles, so 24 are the floor and the kinematic box. Letting in any of the
    // others would add 12 more.
    EXPECT_EQ(geo.triangleCount(), 24);
}

TEST(NavGeometry, ShapesAreClosedAndFaceOutwards) {
    NavGeometry g;
    // The turn, the uneven scale and the offset centre make sure that the whole transform reaches
    // the vertices.
    g.addBox(Mat4::trs({1, 2, 3}, fromEuler({0, 30, 0}), {2, 1, 1}), {0.5f, 0, 0}, {1, 2, 3},
             NavGeometry::Ground);
    g.addCapsule({0, 5, 0}, {1, 0, 0}, 0.5f, 3, NavGeometry::Obstacle);
    g.addSphere({-4, 0, 0}, 1, NavGeometry::Obstacle);
    const auto& v = g.vertices();
    const auto& t = g.triangles();
    Mat4 frame = Mat4::trs({1, 2, 3}, fromEuler({0, 30, 0}), {2, 1, 1});
    // Points inside each shape to measure "outwards" from. The box's own centre is offset, so it
    // goes through the same transform as its corners.
    Vec3 centres[] = {frame.transformPoint({0.5f, 0, 0}), {0, 5, 0}, {-4, 0, 0}};
    for (int i = 0; i < g.triangleCount(); ++i) {
        Vec3 p[3];
        for (int k = 0; k < 3; ++k) {
            // Triangles hold vertex numbers and the vertices are packed as x, y, z: number 4
            // starts at v[12].
            size_t at = size_t(t[size_t(i * 3 + k)]) * 3;
            p[k] = {v[at], v[at + 1], v[at + 2]};
        }
        Vec3 mid = (p[0] + p[1] + p[2]) / 3.f;
        // The first 12 triangles are the box. The others are told apart by height, as the capsule
        // lies between y = 4.5 and 5.5 and the sphere between -1 and 1.
        Vec3 centre = i < 12 ? centres[0] : (mid.y > 3 ? centres[1] : centres[2]);
        // The shapes are convex, so the normal given by the winding must point the same way as the
        // line from the centre to the triangle.
        EXPECT_GT(dot(cross(p[1] - p[0], p[2] - p[0]), mid - centre), 0) << "triangle " << i;
    }
    EXPECT_TRUE(g.hasGround());
    // The lying capsule reaches highest, at 5 + 0.5, and the sphere furthest left, at -4 - 1.
    EXPECT_NEAR(g.boundsMax().y, 5.5f, 1e-4f);
    EXPECT_NEAR(g.boundsMin().x, -5.f, 1e-4f);
}

// The agent's speed caps its walk and its acceleration limits how fast it gets there.
TEST_F(NavTest, SpeedAndAccelerationBoundTheWalk) {
    struct Case {
        float speed, acceleration;
    };
    // The first case reaches its low speed quickly, so it tests the cap. The second needs 5 / 2 =
    // 2.5 s of the 3 s run, so it tests the acceleration; it covers at most 15 m of the 36 m, well
    // before any braking for the goal.
    for (Case c : {Case{2, 8}, Case{5, 2}}) {
        SCOPED_TRACE(c.speed);
        floor(0, 0, 10, 40);
        ASSERT_TRUE(surface().build());
        auto& a = agent({0, 0, -18});
        a.speed = c.speed;
        a.acceleration = c.acceleration;
        ASSERT_TRUE(a.setDestination({0, 0, 18}));
        constexpr float dt = 0.02f;
        float top = 0, early = 0;
        Vec3 last = a.object().position();
        for (int i = 1; i <= 150; ++i) {
            engine.step(dt);
            // Worked out from the positions, so it is the speed really walked and not the one the
            // agent reports.
            float v = flatDistance(a.object().position(), last) / dt;
            last = a.object().position();
            top = std::max(top, v);
            if (i == 10) early = v;
        }
        EXPECT_LE(top, c.speed * 1.02f);
        EXPECT_GE(top, c.speed * 0.95f) << "reaches its speed on a long straight";
        // After 10 frames, 0.2 s, the limits are 8 * 0.2 = 1.6 and 2 * 0.2 = 0.4 m/s, plus the
        // tolerance.
        EXPECT_LE(early, c.acceleration * 10 * dt + 0.05f) << "no faster than it can accelerate";
        EXPECT_GT(early, 0.f);
        scene().clear();
        level = &scene().createObject("level");
    }
}

// A level opened again (a retry) builds its surfaces from the same geometry: the kept tile data
// is taken instead of building again, and agents walk it exactly as the first build; other
// geometry builds afresh.
TEST_F(NavTest, TheSameGeometryAgainTakesTheKeptMeshAndWalksTheSame) {
    // Opens the scene afresh, builds the level with its wall at wallX and records the position in
    // each of 150 frames. reused gets the number of builds served from kept data during this walk
    // only.
    auto walk = [&](float wallX, size_t* reused) {
        engine.openScene(0);
        level = &scene().createObject("level");
        floor(0, 0, 10, 20);
        box({wallX, 0.5f, 2}, {7, 1, 1}, kWall);
        auto& s = surface();
        // The counter is static and shared by all surfaces, so only the difference across this
        // build says anything about it.
        const size_t before = NavSurface::reusedBuilds();
        EXPECT_TRUE(s.build());
        *reused = NavSurface::reusedBuilds() - before;
        auto& a = agent({0, 0, -8});
        EXPECT_TRUE(a.setDestination({0, 0, 8}));
        std::vector<Vec3> path;
        for (int i = 0; i < 150; ++i) {
            engine.step(0.02f);
            path.push_back(a.object().position());
        }
        return path;
    };
    size_t reused = 0;
    const std::vector<Vec3> first = walk(-1.5f, &reused);
    const std::vector<Vec3> again = walk(-1.5f, &reused);
    // The second walk has overwritten the count of the first, so this looks at the repeated build
    // alone.
    EXPECT_EQ(reused, 1u);
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // Exact equality is intended: a kept mesh has to give the same path to the last bit.
        ASSERT_EQ(first[i].x, again[i].x) << "frame " << i;
        ASSERT_EQ(first[i].z, again[i].z) << "frame " << i;
    }
    // Moves the wall from x -5..2 to -2..5, so the gap changes from the right side of the floor to
    // the left and the agent has to swerve the other way.
    const std::vector<Vec3> moved = walk(1.5f, &reused);
    EXPECT_EQ(reused, 0u) << "a wall elsewhere is other geometry";
    bool differs = false;
    for (size_t i = 0; i < first.size(); ++i) differs |= first[i].x != moved[i].x;
    EXPECT_TRUE(differs) << "the agent walks round the moved wall";
}
