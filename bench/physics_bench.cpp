// Ray casts and physics steps on the real Bullet world, in scenes the size of the game's levels.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/spread.h"
#include "common/floor_size.h"
#include "common/physics_layers.h"
#include "core/random.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"

using namespace kr;

namespace {

// The view cone's obstacles.
constexpr uint32_t kViewMask = layerBit(level_layers::Barrier) | layerBit(level_layers::Parkour) |
                               layerBit(level_layers::Tree);

SceneObject& staticBox(Scene& s, const char* name, Vec3 pos, Vec3 size, int layer,
                       bool trigger = false) {
    auto& o = s.createObject(name);
    o.setPosition(pos);
    o.layer = layer;
    auto& c = o.addComponent<BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return o;
}

struct Level {
    std::vector<SceneObject*> enemies;
    std::vector<Vec3> enemyHome;
    std::vector<SceneObject*> parts;  // ragdoll parts
};

// 8 floors, stepping sideways and forward, each with barriers, trees and parkour pieces, and
// enemies with two capsules on a frozen body. Trees keep their bodies when `treeBodies`.
Level buildLevel(Scene& s, int treesPerFloor, int piecesPerFloor, int enemies, bool treeBodies) {
    Level level;
    Random rnd(7);
    s.build([&] {
        for (int f = 0; f < 8; ++f) {
            Vec3 c{float(kFloorWidth * (f % 2)), 0, float(kFloorLength * f)};
            staticBox(s, "Floor", c + Vec3{0, -0.5f, 0}, {7, 1, 9.5f}, level_layers::Floor);
            staticBox(s, "Barrier", c + Vec3{-3.6f, 0.5f, 0}, {0.2f, 1, 9.5f},
                      level_layers::Barrier);
            staticBox(s, "Barrier", c + Vec3{3.6f, 0.5f, 0}, {0.2f, 1, 9.5f},
                      level_layers::Barrier);
            staticBox(s, "Barrier", c + Vec3{0, 0.5f, -4.8f}, {7, 1, 0.2f}, level_layers::Barrier);
            staticBox(s, "Barrier", c + Vec3{0, 0.5f, 4.8f}, {7, 1, 0.2f}, level_layers::Barrier);
            for (int t = 0; t < treesPerFloor; ++t) {
                auto& tree = s.createObject("Tree");
                tree.setPosition(c + Vec3{rnd.range(-3.f, 3.f), 1, rnd.range(-4.f, 4.f)});
                tree.layer = level_layers::Tree;
                auto& cap = tree.addComponent<CapsuleCollider>();
                cap.radius = 0.3f;
                if (treeBodies)
                    tree.addComponent<Rigidbody>().constraints = constraints::kFreezeAll;
            }
            for (int p = 0; p < piecesPerFloor; ++p) {
                auto& piece =
                    staticBox(s, "Flip", c + Vec3{rnd.range(-2.f, 2.f), 0.5f, rnd.range(-3.f, 3.f)},
                              {2, 1, 0.5f}, level_layers::Parkour);
                piece.tag = "Parkour";
                auto& t = piece.addComponent<BoxCollider>();
                t.size = {2.4f, 2, 1.5f};
                t.isTrigger = true;
            }
        }
        for (int e = 0; e < enemies; ++e) {
            auto& enemy = s.createObject("Enemy");
            Vec3 home{float(kFloorWidth * (e % 2)), 0,
                      float(kFloorLength * (e % 8)) + rnd.range(-3.f, 3.f)};
            enemy.setPosition(home);
            enemy.tag = "Enemy";
            enemy.layer = level_layers::Enemy;
            // The enemy template's body and chest capsules.
            auto& body = enemy.addComponent<CapsuleCollider>();
            body.radius = 0.3f;
            body.height = 1.8f;
            body.center = {0, 0.9f, 0};
            auto& chest = enemy.addComponent<CapsuleCollider>();
            chest.radius = 0.42f;
            chest.height = 1.1f;
            chest.center = {0, 1.2f, 0};
            enemy.addComponent<Rigidbody>().constraints = constraints::kFreezeAll;
            level.enemies.push_back(&enemy);
            level.enemyHome.push_back(home);
        }
    });
    return level;
}

void addRagdoll(Scene& s, Level& level, Vec3 at) {
    s.build([&] {
        for (int i = 0; i < 6; ++i) {
            auto& part = s.createObject("Part");
            part.setPosition(at + Vec3{0.1f * float(i), 0.35f * float(i), 0});
            auto& cap = part.addComponent<CapsuleCollider>();
            cap.radius = 0.12f;
            cap.height = 0.5f;
            part.addComponent<Rigidbody>().mass = 0.5f;
            level.parts.push_back(&part);
        }
    });
}

struct BenchScene {
    Engine engine;
    BenchScene() {
        engine.addScene("bench", [](Scene&) {});
        engine.openScene(0);
    }
    Scene& scene() { return engine.activeScene(); }
    PhysicsWorld& world() { return scene().system<PhysicsWorld>(); }
};

void runRays(benchmark::State& state, PhysicsWorld& world, float length, uint32_t mask, Vec3 lo,
             Vec3 hi) {
    Random rnd(3);
    constexpr int kRays = 2000;
    std::vector<Vec3> origins(kRays), dirs(kRays);
    for (int i = 0; i < kRays; ++i) {
        origins[size_t(i)] = {rnd.range(lo.x, hi.x), rnd.range(lo.y, hi.y), rnd.range(lo.z, hi.z)};
        float yaw = rnd.range(0.f, 360.f) * kDegToRad;
        dirs[size_t(i)] = {std::sin(yaw), 0, std::cos(yaw)};
    }
    RaycastHit hit;
    int hits = 0;
    std::vector<double> ns;  // per ray, one sample per pass over the rays
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRays; ++i)
            hits += world.raycast(origins[size_t(i)], dirs[size_t(i)], length, &hit, mask) ? 1 : 0;
        ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0)
                         .count() /
                     kRays);
    }
    benchmark::DoNotOptimize(hits);
    reportSpread(state, ns, "ns");
    state.SetItemsProcessed(state.iterations() * kRays);
    // Seconds per ray, printed with its prefix (n for nanoseconds).
    state.counters["per_ray"] = benchmark::Counter(
        kRays, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["hit_share"] = double(hits) / double(state.iterations() * kRays);
}

}  // namespace

// Rays of 5 units among 200 boxes scattered over a 40 x 40 area.
static void BM_Raycast5Units200Boxes(benchmark::State& state) {
    BenchScene b;
    Random rnd(11);
    b.scene().build([&] {
        for (int i = 0; i < 200; ++i)
            staticBox(b.scene(), "Box", {rnd.range(-20.f, 20.f), 0.5f, rnd.range(-20.f, 20.f)},
                      {rnd.range(0.5f, 2.f), 1, rnd.range(0.5f, 2.f)}, 4);
    });
    b.engine.step(0.02f);
    runRays(state, b.world(), 5, kAllLayers, {-20, 0.5f, -20}, {20, 0.5f, 20});
}
BENCHMARK(BM_Raycast5Units200Boxes);

// The view cones' rays against the obstacle mask in the largest level, at the reach of the
// game's two cones (5.5 and 6.5 units).
static void BM_RaycastConeReachLargestLevel(benchmark::State& state) {
    BenchScene b;
    buildLevel(b.scene(), 19, 4, 24, false);
    b.engine.step(0.02f);
    runRays(state, b.world(), float(state.range(0)) / 10.f, kViewMask, {-1, 1, -4}, {9, 1, 74});
}
BENCHMARK(BM_RaycastConeReachLargestLevel)->Arg(55)->Arg(65);

// One physics step: 8 floors x (4 barriers + 30 trees + 3 parkour pieces) + 20 bodies moved by
// code every step (as agents move enemies). Argument 1: trees still carry their frozen bodies
// (their first 0.25 s); 0: settled trees without bodies.
static void BM_PhysicsStepLevel(benchmark::State& state) {
    BenchScene b;
    Level level = buildLevel(b.scene(), 30, 3, 20, state.range(0) != 0);
    PhysicsWorld& world = b.world();
    world.physicsStep(0.02f);
    float t = 0;
    for (auto _ : state) {
        t += 0.02f;
        for (size_t i = 0; i < level.enemies.size(); ++i)
            level.enemies[i]->setPosition(level.enemyHome[i] +
                                          Vec3{std::sin(t + float(i)), 0, std::cos(t)});
        world.physicsStep(0.02f);
    }
}
BENCHMARK(BM_PhysicsStepLevel)->Arg(0)->Arg(1);

// The largest level with 24 moving enemies and 2 ragdolls falling onto their floors.
static void BM_PhysicsStepLargestLevelRagdolls(benchmark::State& state) {
    BenchScene b;
    Level level = buildLevel(b.scene(), 19, 4, 24, false);
    addRagdoll(b.scene(), level, {0, 3, 5});
    addRagdoll(b.scene(), level, {8, 3, 15});
    PhysicsWorld& world = b.world();
    float t = 0;
    for (auto _ : state) {
        t += 0.02f;
        for (size_t i = 0; i < level.enemies.size(); ++i)
            level.enemies[i]->setPosition(level.enemyHome[i] +
                                          Vec3{std::sin(t + float(i)), 0, std::cos(t)});
        // Keep the ragdolls awake and falling.
        if (int(t * 50) % 100 == 0)
            for (size_t i = 0; i < level.parts.size(); ++i)
                level.parts[i]->setPosition(Vec3{float(kFloorWidth * int(i / 6 % 2)),
                                                 3.f + 0.35f * float(i % 6),
                                                 5.f + float(kFloorLength * int(i / 6))});
        world.physicsStep(0.02f);
    }
}
BENCHMARK(BM_PhysicsStepLargestLevelRagdolls);
