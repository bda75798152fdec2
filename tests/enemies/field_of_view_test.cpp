// The cone's sight tests and the "View Mesh" fan, on the real physics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/physics_layers.h"
#include "enemies/EnemyManager.h"
#include "enemies/FieldOfView.h"
#include "engine/physics/layers.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "scenes/parkour_templates.h"
#include "tests/play/play_world.h"

namespace kr::test {
namespace {

struct Watcher {
    SceneObject* root = nullptr;
    FieldOfView* fov = nullptr;
    EnemyManager* enemy = nullptr;
};

// An enemy root on the floor at the origin facing +z with a 90 degree cone of radius 6.
Watcher addWatcher(Scene& s, bool sees = true, float resolution = 0.2f) {
    Watcher w;
    w.root = &s.createObject("Enemy");
    w.root->tag = "Enemy";
    SceneObject& view = s.createObject("View", w.root);
    auto& mr = view.addComponent<MeshRenderer>();
    w.enemy = &w.root->addComponent<EnemyManager>();
    w.enemy->skinnedMeshRenderer = &s.createObject("Model", w.root).addComponent<FigureRenderer>();
    w.fov = &w.root->addComponent<FieldOfView>();
    w.fov->viewRadius = 6;
    w.fov->viewAngle = 90;
    w.fov->playerMask = layerBit(level_layers::Player);
    w.fov->canIndicateRangeEnemy = sees;
    w.fov->meshResolution = resolution;
    w.fov->edgeResolveIterations = 4;
    w.fov->edgeDstThreshold = 0.5f;
    w.fov->viewMeshFilter = &mr;
    return w;
}

// The cone's fan as a reader gets it (the renderer, the built-in player): the frame's hook
// leaves it to be built when first read.
const Mesh& fan(FieldOfView& fov) { return *fov.viewMeshFilter->currentMesh(); }

struct SightCase {
    Vec3 heroFeet;
    bool seen;
    const char* what;
};

TEST(FieldOfView, SeesTheHeroOnlyInsideTheConeAndInRange) {
    const SightCase cases[] = {
        {{0, 0, 4}, true, "straight ahead"},        {{2.5f, 0, 3}, true, "inside the angle"},
        {{4, 0, 3.5f}, false, "outside the angle"}, {{0, 0, -3}, false, "behind"},
        {{0, 0, 6.5f}, false, "beyond the radius"},
    };
    for (const SightCase& c : cases) {
        Watcher e;
        HeroSetup hero;
        hero.position = c.heroFeet;
        PlayWorld w([&](Scene& s, PlayWorld&) { e = addWatcher(s); }, hero);
        w.step(3);
        EXPECT_EQ(e.enemy->foundPlayerCanAttack, c.seen) << c.what;
    }
}

TEST(FieldOfView, ObstaclesOnConeLayersHideTheHero) {
    for (int layer : {4, 8, 13}) {
        Watcher e;
        HeroSetup hero;
        hero.position = {0, 0, 4};
        PlayWorld w(
            [&](Scene& s, PlayWorld& pw) {
                e = addWatcher(s);
                pw.box(s, "Wall", {0, 1, 2}, {3, 2, 0.3f}).layer = layer;
            },
            hero);
        w.step(3);
        EXPECT_FALSE(e.enemy->foundPlayerCanAttack) << "layer " << layer;
        // The periodic search clears the angry mark for a hidden hero.
        e.enemy->angryEnemy = true;
        e.fov->FindVisibleTargets();
        EXPECT_FALSE(e.enemy->angryEnemy) << "layer " << layer;
    }
}

// What the player sees is what counts: every parkour piece (low flip pieces and raised slide
// bars alike), a barrier and a tree clip the drawn cone where they stand and hide the hero behind.
TEST(FieldOfView, ParkourPiecesBarriersAndTreesClipTheFlatConeAndHideTheHero) {
    struct Blocker {
        std::string name;
        std::function<SceneObject&(Scene&, PlayWorld&)> make;
    };
    std::vector<Blocker> blockers;
    for (const Template& t : parkourTemplates())
        blockers.push_back(
            {t.name, [t](Scene& s, PlayWorld&) -> SceneObject& { return s.spawn(t); }});
    blockers.push_back({"barrier", [](Scene& s, PlayWorld& pw) -> SceneObject& {
                            SceneObject& b = pw.box(s, "Barrier", {0, 0.4f, 0}, {3, 0.8f, 0.3f});
                            b.layer = level_layers::Barrier;
                            return b;
                        }});
    blockers.push_back({"tree", [](Scene& s, PlayWorld& pw) -> SceneObject& {
                            SceneObject& t = pw.box(s, "Tree", {0, 0.5f, 0}, {1.8f, 9.4f, 1.8f});
                            t.layer = level_layers::Tree;
                            return t;
                        }});
    ASSERT_EQ(blockers.size(), 8u);
    for (const Blocker& b : blockers) {
        Watcher e;
        HeroSetup hero;
        hero.position = {0, 0, 4};
        PlayWorld w(
            [&](Scene& s, PlayWorld& pw) {
                e = addWatcher(s, true, 1.f);
                SceneObject& o = b.make(s, pw);
                Vec3 p = o.position();
                o.setPosition({0, p.y, 2});
            },
            hero);
        w.step(3);
        EXPECT_FALSE(e.enemy->foundPlayerCanAttack) << b.name;
        e.enemy->angryEnemy = true;
        e.fov->FindVisibleTargets();
        EXPECT_FALSE(e.enemy->angryEnemy) << b.name;
        // The middle ray of the fan (yaw 0) stops at the piece and lies flat at the roots.
        ViewCastInfo ahead = e.fov->ViewCast(0);
        EXPECT_TRUE(ahead.hit) << b.name;
        EXPECT_LT(ahead.dst, 2.f) << b.name;
        EXPECT_EQ(ahead.point.y, 0.f) << b.name;
        const Mesh& m = fan(*e.fov);
        ASSERT_GE(m.vertices.size(), 3u) << b.name;
        float nearest = 1e9f;
        for (size_t j = 1; j < m.vertices.size(); ++j) {
            EXPECT_EQ(m.vertices[j].y, 0.f) << b.name;
            nearest = std::min(nearest, length(m.vertices[j]));
        }
        EXPECT_LT(nearest, 2.f) << b.name;
    }
}

TEST(FieldOfView, WithoutTheSwitchTheConeIsDrawnButSeesNothing) {
    Watcher e;
    HeroSetup hero;
    hero.position = {0, 0, 3};
    PlayWorld w([&](Scene& s, PlayWorld&) { e = addWatcher(s, false); }, hero);
    w.step(30);
    EXPECT_FALSE(e.enemy->foundPlayerCanAttack);
    ASSERT_TRUE(e.fov->viewMesh);
    EXPECT_GT(fan(*e.fov).triangleCount(), 0u);
}

TEST(FieldOfView, PeriodicSearchMakesAnEnemyInPlainViewAngry) {
    Watcher e;
    HeroSetup hero;
    hero.position = {0, 0, 3};
    PlayWorld w([&](Scene& s, PlayWorld&) { e = addWatcher(s); }, hero);
    w.step();
    e.fov->FindVisibleTargets();
    EXPECT_TRUE(e.enemy->angryEnemy);
    // Outside the angle the verdict stays as it was.
    w.hero->setPosition({0, 0, -3});
    e.fov->FindVisibleTargets();
    EXPECT_TRUE(e.enemy->angryEnemy);
}

TEST(FieldOfView, TheHeroExactlyAtTheRadiusIsNotSeen) {
    Watcher e;
    HeroSetup hero;
    hero.position = {0, 0, 6};  // viewRadius: the test is strictly "less than"
    PlayWorld w([&](Scene& s, PlayWorld&) { e = addWatcher(s); }, hero);
    w.step(3);
    EXPECT_FALSE(e.enemy->foundPlayerCanAttack);
    e.fov->FindVisibleTargets();
    EXPECT_FALSE(e.enemy->angryEnemy);
}

// Type 0 searches every 0.25 s, any other type every second, the first one period after
// activation.
TEST(FieldOfView, PeriodicSearchComesOnePeriodAfterActivationByType) {
    for (auto [enemyType, searchPeriod] : {std::pair{0, 0.25f}, std::pair{1, 1.f}}) {
        // Copies: clang 14 cannot capture structured bindings in a lambda.
        const int type = enemyType;
        const float period = searchPeriod;
        Watcher e;
        HeroSetup hero;
        hero.position = {0, 0, 3};
        PlayWorld w(
            [&](Scene& s, PlayWorld&) {
                e = addWatcher(s);
                e.enemy->EnemyType = type;
            },
            hero);
        float first = -1;
        int searches = 0;
        const float dt = 1 / 120.f;
        for (float t = 0; t < 2.05f; t += dt) {
            e.enemy->angryEnemy = false;
            w.step(1, dt);
            if (e.enemy->angryEnemy) {
                ++searches;
                if (first < 0) first = t + dt;
            }
        }
        EXPECT_NEAR(first, period, 0.02f) << "type " << type;
        EXPECT_EQ(searches, int(2.f / period)) << "type " << type;
    }
}

TEST(FieldOfView, OpenConeHasStepCountPlusTwoVerticesAndStepCountTriangles) {
    Watcher e;
    HeroSetup hero;
    hero.position = {0, 0, -10};
    PlayWorld w([&](Scene& s, PlayWorld&) { e = addWatcher(s, true, 0.2f); }, hero);
    w.step(2);
    const int steps = 18;  // 90 x 0.2
    const Mesh& m = fan(*e.fov);
    EXPECT_EQ(m.name, "View Mesh");
    ASSERT_EQ(m.vertices.size(), size_t(steps + 2));
    EXPECT_EQ(m.triangleCount(), size_t(steps));
    EXPECT_EQ(m.vertices[0], Vec3());
    for (size_t j = 1; j < m.vertices.size(); ++j) EXPECT_NEAR(length(m.vertices[j]), 6.f, 1e-3f);
    // The fan starts at the left edge of the cone (yaw -45) and runs with increasing yaw.
    EXPECT_NEAR(m.vertices[1].x, -6 * std::sin(45 * kDegToRad), 1e-3f);
    EXPECT_NEAR(m.vertices.back().x, 6 * std::sin(45 * kDegToRad), 1e-3f);
    EXPECT_EQ(m.indices[0], 0u);
    EXPECT_EQ(m.indices[1], 1u);
    EXPECT_EQ(m.indices[2], 2u);
}

TEST(FieldOfView, AnObstacleAddsBisectedEdgePointsToTheFan) {
    Watcher e;
    HeroSetup hero;
    hero.position = {0, 0, -10};
    PlayWorld w(
        [&](Scene& s, PlayWorld& pw) {
            e = addWatcher(s, true, 0.2f);
            // A block in the middle of the cone: both of its sides are edges hit<->miss.
            pw.box(s, "Barrier", {0.5f, 1, 3}, {1.2f, 2, 0.4f}).layer = level_layers::Barrier;
        },
        hero);
    w.step(2);
    const Mesh& m = fan(*e.fov);
    // Miss -> hit adds pointB only, hit -> miss adds pointA and pointB.
    EXPECT_EQ(m.vertices.size(), size_t(18 + 2 + 3));
    EXPECT_EQ(m.triangleCount(), m.vertices.size() - 2);
    float nearest = 1e9f;
    for (size_t j = 1; j < m.vertices.size(); ++j)
        nearest = std::fmin(nearest, length(m.vertices[j]));
    EXPECT_LT(nearest, 3.f);
}

TEST(FieldOfView, ZeroBisectionsAddNoEdgePoints) {
    Watcher e;
    HeroSetup hero;
    hero.position = {0, 0, -10};
    PlayWorld w(
        [&](Scene& s, PlayWorld& pw) {
            e = addWatcher(s, true, 0.2f);
            e.fov->edgeResolveIterations = 0;
            pw.box(s, "Barrier", {0.5f, 1, 3}, {1.2f, 2, 0.4f}).layer = level_layers::Barrier;
        },
        hero);
    w.step(2);
    EXPECT_EQ(fan(*e.fov).vertices.size(), size_t(18 + 2));
}

TEST(FieldOfView, FindEdgeAgainstAMissedFirstRayMovesOnlyTheFarBound) {
    Watcher e;
    HeroSetup hero;
    hero.position = {0, 0, -10};
    PlayWorld w([&](Scene& s, PlayWorld&) { e = addWatcher(s); }, hero);
    w.step(1);
    ViewCastInfo miss(false, {}, 6, -10), hit(true, {}, 3, 10);
    EdgeInfo edge = e.fov->FindEdge(miss, hit);
    EXPECT_EQ(edge.pointA, Vec3());
    EXPECT_NE(edge.pointB, Vec3());
}

// A watcher with a barrier wall far ahead of it (moved in by the tests) and the hero behind it.
struct WalledWatcher {
    Watcher e;
    SceneObject* wall = nullptr;
    PlayWorld w;
    WalledWatcher(bool sees, float resolution)
        : w(
              [this, sees, resolution](Scene& s, PlayWorld& pw) {
                  e = addWatcher(s, sees, resolution);
                  wall = &pw.box(s, "Wall", {0, 1, 30}, {8, 2, 0.3f});
                  wall->layer = level_layers::Barrier;
              },
              behind()) {}
    static HeroSetup behind() {
        HeroSetup hero;
        hero.position = {0, 0, -10};
        return hero;
    }
};

// A hidden cone is not rebuilt, yet the enemy still sees; the frame it shows again it already
// shows what lies in front of it now.
TEST(FieldOfView, HiddenConeIsNotRebuiltButSightRunsAndItShowsCurrent) {
    WalledWatcher f(true, 1.f);
    Watcher& e = f.e;
    SceneObject* wall = f.wall;
    PlayWorld& w = f.w;
    w.step(2);
    SceneObject& view = e.fov->viewMeshFilter->object();
    const std::vector<Vec3> open = fan(*e.fov).vertices;
    view.setActive(false);
    w.step(1);  // the last rebuild may come from this frame's start
    const uint64_t version = fan(*e.fov).version;
    wall->setPosition({0, 1, 3});
    w.hero->setPosition({0, 0, 4});
    w.step(10);
    EXPECT_EQ(fan(*e.fov).version, version) << "rebuilt while hidden";
    EXPECT_EQ(fan(*e.fov).vertices, open);
    // Sight does not wait for the cone: the wall hides the hero, and without it he is seen.
    EXPECT_FALSE(e.enemy->foundPlayerCanAttack);
    wall->setPosition({0, 1, 30});
    w.step(3);
    EXPECT_TRUE(e.enemy->foundPlayerCanAttack) << "sight stopped with the cone hidden";

    // Shown again with the wall back in front: one frame, and the fan already stops at it.
    wall->setPosition({0, 1, 3});
    view.setActive(true);
    w.step(1);
    const std::vector<Vec3> shown = fan(*e.fov).vertices;
    float farthest = 0;
    for (size_t j = 1; j < shown.size(); ++j) farthest = std::max(farthest, shown[j].z);
    EXPECT_LT(farthest, 3.f);
    e.fov->DrawFieldOfView();
    EXPECT_EQ(fan(*e.fov).vertices, shown);
}

// Headless play reads only the cones near the hero: a frame marks the fan of a cone that shows,
// and it is built when somebody reads it, from the world as it is then.
TEST(FieldOfView, AFanIsBuiltOnlyWhenRead) {
    WalledWatcher f(false, 1.f);
    Watcher& e = f.e;
    PlayWorld& w = f.w;
    w.step(2);
    const std::vector<Vec3> open = fan(*e.fov).vertices;
    const uint64_t version = e.fov->viewMesh->version;
    ASSERT_TRUE(e.fov->fanHasTriangles());
    f.wall->setPosition({0, 1, 3});
    w.step(5);
    EXPECT_EQ(e.fov->viewMesh->version, version) << "built with nobody reading";
    EXPECT_EQ(e.fov->viewMesh->vertices, open);
    EXPECT_TRUE(e.fov->fanHasTriangles());
    const std::vector<Vec3> read = fan(*e.fov).vertices;
    EXPECT_NE(e.fov->viewMesh->version, version);
    float farthest = 0;
    for (size_t j = 1; j < read.size(); ++j) farthest = std::max(farthest, read[j].z);
    EXPECT_LT(farthest, 3.f);
    // Read again in the same frame: nothing to build.
    const uint64_t built = e.fov->viewMesh->version;
    EXPECT_EQ(fan(*e.fov).version, built);
}

// Whether every ray of the cone, cast on its own through the world, has its point in the mesh.
bool holdsTheRimPoints(FieldOfView& fov) {
    const Mesh& mesh = fan(fov);
    const Mat4 toWorld = fov.object().localToWorldMatrix();
    const int stepCount = int(std::nearbyint(fov.viewAngle * fov.meshResolution));
    const float yaw = fov.object().eulerAngles().y;
    for (int i = 0; i <= stepCount; ++i) {
        const ViewCastInfo ray =
            fov.ViewCast(yaw - fov.viewAngle * 0.5f + fov.viewAngle / float(stepCount) * float(i));
        bool found = false;
        for (size_t v = 1; v < mesh.vertices.size() && !found; ++v)
            found = distance(toWorld.transformPoint(mesh.vertices[v]), ray.point) < 1e-4f;
        if (!found) return false;
    }
    return true;
}

// While nothing the cone's rays can meet has changed, nor the enemy's placement or its fields,
// the mesh is kept as it is; any such change rebuilds it.
TEST(FieldOfView, ConeMeshIsKeptOnlyWhileNothingItDependsOnChanged) {
    WalledWatcher f(false, 0.5f);
    Watcher& e = f.e;
    SceneObject* wall = f.wall;
    PlayWorld& w = f.w;
    w.step(2);
    struct Change {
        const char* what;
        std::function<void()> run;
        bool kept;
    };
    const Change changes[] = {
        {"nothing", [] {}, true},
        {"the hero walks into the cone",
         [&] {
             w.hero->setPosition({0, 0, 3});
         },
         true},
        {"a wall moves in",
         [&] {
             wall->setPosition({0, 1, 3});
         },
         false},
        {"it stays", [] {}, true},
        {"the enemy turns",
         [&] {
             e.root->setEulerAngles({0, 20, 0});
         },
         false},
        {"the enemy steps aside",
         [&] {
             e.root->setPosition({0.5f, 0, 0});
         },
         false},
        {"the wall leaves the cone's layers", [&] { wall->layer = 0; }, false},
        {"the radius shrinks", [&] { e.fov->viewRadius = 5; }, false},
        {"a barrier is built",
         [&] {
             w.box(*w.scene, "Barrier", {-1, 1, 2}, {1, 2, 0.4f}).layer = level_layers::Barrier;
         },
         false},
        {"the same again", [] {}, true},
    };
    for (const Change& c : changes) {
        const std::vector<Vec3> before = fan(*e.fov).vertices;
        const uint64_t version = fan(*e.fov).version;
        c.run();
        w.step(1);
        EXPECT_EQ(fan(*e.fov).version == version, c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(fan(*e.fov).vertices, before) << c.what;
        }
        EXPECT_TRUE(holdsTheRimPoints(*e.fov)) << c.what;
    }
}

}  // namespace
}  // namespace kr::test
