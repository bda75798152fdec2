// The ray fan against single rays: every ray a fan answers must give exactly the hit the world's
// own ray query gives, on every template of the game and on a whole level.
#include "engine/physics/ray_fan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/physics_layers.h"
#include "enemies/FieldOfView.h"
#include "engine/physics/layers.h"
#include "engine/render/mesh.h"
#include "scenes/enemy_templates.h"
#include "scenes/floor_templates.h"
#include "scenes/parkour_templates.h"
#include "scenes/tree_templates.h"
#include "tests/level/level_fixture.h"
#include "tests/play/play_world.h"

namespace kr::test {
namespace {

constexpr uint32_t kConeMask = FieldOfView::kConeObstacleMask;

// Whether a fan's answer is the single ray's, down to the bit.
bool sameHit(bool a, const RaycastHit& one, bool b, const RaycastHit& other,
             const std::string& ray) {
    EXPECT_EQ(a, b) << ray;
    if (a != b) return false;
    if (!a) return true;
    EXPECT_EQ(one.distance, other.distance) << ray;
    EXPECT_EQ(one.collider, other.collider) << ray;
    EXPECT_EQ(one.point.x, other.point.x) << ray;
    EXPECT_EQ(one.point.z, other.point.z) << ray;
    EXPECT_EQ(one.normal.x, other.normal.x) << ray;
    EXPECT_EQ(one.normal.z, other.normal.z) << ray;
    return one.distance == other.distance && one.collider == other.collider;
}

// Casts the rays of a cone at `foot` (`raysPerTurn` around, at both sight heights, full reach and
// a shorter one, on the cone mask and on the parkour layer alone, and a raised-piece ray that
// starts a unit out) through two fans, one gathered plainly and one around the cone's hub, and
// one by one; returns how many hit, and fails on the first ray where they differ.
int compareFan(PhysicsWorld& world, Vec3 foot, float reach, const std::string& where,
               int raysPerTurn = 720, float yawFrom = 0, float yawTo = 360) {
    RayFan plain, hubbed;
    const float pad = reach + 0.01f;
    plain.gather(world, foot + Vec3(-pad, FieldOfView::kSightLow - 0.01f, -pad),
                 foot + Vec3(pad, FieldOfView::kSightHigh + 0.01f, pad), kConeMask);
    hubbed.gatherAround(world, foot, pad, foot.y + FieldOfView::kSightLow - 0.01f,
                        foot.y + FieldOfView::kSightHigh + 0.01f, kConeMask, yawFrom, yawTo);
    int hits = 0;
    for (int step = 0; step < raysPerTurn; ++step) {
        const float degrees = 360.f * float(step) / float(raysPerTurn);
        const float yaw = degrees * kDegToRad;
        const Vec3 dir{std::sin(yaw), 0, std::cos(yaw)};
        for (float lift : {FieldOfView::kSightLow, FieldOfView::kSightHigh})
            for (float start : {0.f, 1.f})
                for (float length : {reach - start, reach * 0.4f})
                    for (uint32_t mask : {kConeMask, layerBit(8)}) {
                        const Vec3 from = foot + Vec3(0, lift, 0) + dir * start;
                        const std::string ray =
                            where + " yaw " + std::to_string(degrees) + " lift " +
                            std::to_string(lift) + " start " + std::to_string(start) + " length " +
                            std::to_string(length) + " mask " + std::to_string(mask);
                        RaycastHit one, many, around;
                        const bool a = world.raycast(from, dir, length, &one, mask);
                        if (!sameHit(a, one, plain.raycast(from, dir, length, &many, mask), many,
                                     ray) ||
                            !sameHit(a, one, hubbed.raycast(from, dir, length, &around, mask),
                                     around, ray + " around the hub"))
                            return -1;
                        hits += a;
                    }
    }
    return hits;
}

TEST(RayFan, GivesTheSingleRayHitsAroundEveryTemplate) {
    std::vector<std::pair<std::string, Template>> all;
    for (const Template& t : parkourTemplates()) all.push_back({"parkour " + t.name, t});
    for (const Template& t : treeTemplates()) all.push_back({"tree " + t.name, t});
    for (const Template& t : floorTemplates()) all.push_back({"floor " + t.name, t});
    for (const Template& t : enemyTemplates()) all.push_back({"enemy " + t.name, t});
    ASSERT_GE(all.size(), 8u);
    for (const auto& entry : all) {
        const std::string& name = entry.first;
        const Template& t = entry.second;
        PlayWorld w([&](Scene& s, PlayWorld&) {
            // At its own height, moved and turned a little so its boxes are not aligned with
            // the rays.
            SceneObject& o = s.spawn(t);
            o.setPosition({0.4f, o.position().y, 0.3f});
            o.setEulerAngles({0, 17, 0});
        });
        w.hero->setPosition({0, 0, -30});
        w.step(2);
        int hits = 0;
        // Watched from every side, from close by and from the edge of a cone's reach, and
        // from inside its bounds.
        for (Vec3 foot : {Vec3{0, 0, -4}, Vec3{3, 0, 2}, Vec3{-2.5f, 0, -1}, Vec3{0.2f, 0, 5.5f},
                          Vec3{0.4f, 0, 0.3f}}) {
            const int n = compareFan(w.physics(), foot, 6.5f, name, 360);
            ASSERT_GE(n, 0) << name;
            hits += n;
        }
        // Something of each template blocks a cone: a fan that agreed only on misses would
        // prove nothing.
        if (name.rfind("enemy", 0) != 0) {
            EXPECT_GT(hits, 0) << name;
        }
    }
}

// A cone's slice of its circle: only what lies in the slice's bounds is gathered, rays within it
// are answered from those, and rays outside it still give the world's hits.
TEST(RayFan, ASliceOfTheCircleGathersOnlyItsBoundsAndKeepsEveryHit) {
    PlayWorld w([](Scene& s, PlayWorld& pw) {
        const Vec3 walls[][2] = {{{0, 1, 4}, {3, 2, 0.3f}},
                                 {{0, 1, -4}, {3, 2, 0.3f}},
                                 {{4, 1, 0}, {0.3f, 2, 3}},
                                 {{-4, 1, 0}, {0.3f, 2, 3}}};
        for (const auto& wall : walls) pw.box(s, "Wall", wall[0], wall[1]).layer = 4;
    });
    w.hero->setPosition({0, 0, -30});
    w.step();
    const Vec3 foot{0.2f, 0, 0.1f};
    RayFan whole, slice;
    whole.gatherAround(w.physics(), foot, 5.5f, 0.29f, 1.16f, kConeMask);
    slice.gatherAround(w.physics(), foot, 5.5f, 0.29f, 1.16f, kConeMask, -30, 30);
    EXPECT_EQ(whole.candidateCount(), 4u);
    EXPECT_EQ(slice.candidateCount(), 1u) << "the slice facing +z holds the wall ahead only";
    RaycastHit ahead, behind;
    ASSERT_TRUE(slice.raycast(foot + Vec3(0, 0.3f, 0), {0, 0, 1}, 5.5f, &ahead, kConeMask));
    EXPECT_NEAR(ahead.distance, 3.75f, 1e-4f);
    ASSERT_TRUE(slice.raycast(foot + Vec3(0, 0.3f, 0), {0, 0, -1}, 5.5f, &behind, kConeMask));
    EXPECT_NEAR(behind.distance, 3.95f, 1e-4f) << "out of the slice: the world answers";
    EXPECT_GT(compareFan(w.physics(), foot, 5.5f, "slice", 720, -30, 30), 0);
}

TEST(RayFan, RaysLeavingTheGatheredBoxOrMovedObjectsGoToTheWorld) {
    SceneObject* wall = nullptr;
    PlayWorld w([&](Scene& s, PlayWorld& pw) {
        wall = &pw.box(s, "Wall", {0, 1, 3}, {4, 2, 0.3f});
        wall->layer = 4;
    });
    RayFan fan;
    fan.gather(w.physics(), {-1, 0, -1}, {1, 2, 1}, kConeMask);
    EXPECT_EQ(fan.candidateCount(), 0u);
    RaycastHit hit;
    // Out of the box: the world answers, and it sees the wall.
    ASSERT_TRUE(fan.raycast({0, 0.5f, 0}, {0, 0, 1}, 5, &hit, kConeMask));
    EXPECT_NEAR(hit.distance, 2.85f, 1e-4f);
    // Gathered around the wall, then the wall moves away: the fan does not answer from the
    // old candidates.
    fan.gather(w.physics(), {-5, 0, -5}, {5, 2, 5}, kConeMask);
    EXPECT_EQ(fan.candidateCount(), 1u);
    wall->setPosition({0, 1, 30});
    EXPECT_FALSE(fan.raycast({0, 0.5f, 0}, {0, 0, 1}, 4, &hit, kConeMask));
    // Triggers and layers outside the mask are never candidates.
    wall->setPosition({0, 1, 3});
    wall->layer = 2;
    w.step();
    fan.gather(w.physics(), {-5, 0, -5}, {5, 2, 5}, kConeMask);
    EXPECT_EQ(fan.candidateCount(), 0u);
}

// A hub inside a turned box's bounds but outside the box: the box can lie in any direction.
TEST(RayFan, AHubWithinABoxsBoundsSeesItAllAround) {
    PlayWorld w([](Scene& s, PlayWorld& pw) {
        SceneObject& b = pw.box(s, "Barrier", {0, 1, 0}, {2, 2, 2});
        b.setEulerAngles({0, 45, 0});
        b.layer = 4;
    });
    w.hero->setPosition({0, 0, -30});
    w.step();
    EXPECT_GT(compareFan(w.physics(), {1.2f, 0, 1.2f}, 5.5f, "corner of the bounds"), 0);
}

using RayFanLevel = LevelFixture;

TEST_F(RayFanLevel, GivesTheSingleRayHitsForEveryConeOfAWholeLevel) {
    GameManager& g = load(50);
    g.StartGame();
    run(2);  // the enemies roam off their start points
    int hits = 0, cones = 0;
    for (FieldOfView* fov : scene().findComponents<FieldOfView>()) {
        const int n = compareFan(scene().system<PhysicsWorld>(), fov->object().position(),
                                 fov->viewRadius, fov->object().name);
        ASSERT_GE(n, 0);
        hits += n;
        ++cones;
    }
    EXPECT_GE(cones, 10);
    EXPECT_GT(hits, 1000);
}

// The built-in player's wall probes: short flat rays from one point, through a fan gathered in a
// thin band around it, on the barrier and tree layers; each gives the single ray's hit and
// normal, near the walls and trees of a whole level.
TEST_F(RayFanLevel, AThinBandAroundOnePointGivesTheSingleRayHits) {
    GameManager& g = load(50);
    g.StartGame();
    run(2);
    const uint32_t solid = layerBit(level_layers::Barrier) | layerBit(level_layers::Tree);
    PhysicsWorld& world = scene().system<PhysicsWorld>();
    RayFan fan;
    int hits = 0;
    for (FieldOfView* fov : scene().findComponents<FieldOfView>())
        for (float dx = -3; dx <= 3; dx += 0.75f)
            for (float dz = -3; dz <= 3; dz += 0.75f) {
                const Vec3 from = fov->object().position() + Vec3(dx, 0.4f, dz);
                fan.gatherAround(world, from, 1.01f, from.y - 0.01f, from.y + 0.01f, solid);
                for (int step = 0; step < 72; ++step) {
                    const float yaw = float(step) * 5 * kDegToRad;
                    const Vec3 dir{std::sin(yaw), 0, std::cos(yaw)};
                    RaycastHit one, many;
                    const bool a = world.raycast(from, dir, 1, &one, solid);
                    ASSERT_TRUE(sameHit(a, one, fan.raycast(from, dir, 1, &many, solid), many,
                                        fov->object().name + " yaw " + std::to_string(step * 5)));
                    hits += a;
                }
                EXPECT_EQ(fan.worldRays(), 0u);
                fan.clear();
            }
    EXPECT_GT(hits, 200);
}

// The drawn fan, built from the gathered candidates, holds the point every single ray of the
// cone gives.
TEST_F(RayFanLevel, EveryConeMeshHoldsTheSingleRayRimPoints) {
    GameManager& g = load(50);
    g.StartGame();
    run(1);
    for (FieldOfView* fov : scene().findComponents<FieldOfView>()) {
        fov->DrawFieldOfView();
        const Mesh& mesh = *fov->viewMesh;
        const Mat4 toWorld = fov->object().localToWorldMatrix();
        const int stepCount = int(std::nearbyint(fov->viewAngle * fov->meshResolution));
        const float yaw = fov->object().eulerAngles().y;
        for (int i = 0; i <= stepCount; ++i) {
            const ViewCastInfo ray = fov->ViewCast(yaw - fov->viewAngle * 0.5f +
                                                   fov->viewAngle / float(stepCount) * float(i));
            bool found = false;
            for (size_t v = 1; v < mesh.vertices.size() && !found; ++v)
                found = distance(toWorld.transformPoint(mesh.vertices[v]), ray.point) < 1e-4f;
            EXPECT_TRUE(found) << fov->object().name << " ray " << i;
        }
    }
}

}  // namespace
}  // namespace kr::test
