// Navigation costs at the size of the largest level: building a surface over 8 floors with
// barriers, trees and parkour pieces, and one crowd step of 20 roaming agents.
#include <benchmark/benchmark.h>

#include "common/floor_size.h"
#include "common/physics_layers.h"
#include "core/random.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_surface.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/scene/engine.h"

using namespace kr;

namespace {

constexpr int kFloorLayer = level_layers::Floor, kBarrierLayer = level_layers::Barrier,
              kParkourLayer = level_layers::Parkour, kTreeLayer = level_layers::Tree;
constexpr float kW = kFloorWidth, kL = kFloorLength;
// A chain of floors stepping forward and sideways like the generator does.
const Vec3 kFloors[8] = {{0, 0, 0},           {0, 0, kL},          {kW, 0, kL},
                         {kW, 0, 2 * kL},     {2 * kW, 0, 2 * kL}, {2 * kW, 0, 3 * kL},
                         {3 * kW, 0, 3 * kL}, {3 * kW, 0, 4 * kL}};

// Owns the engine that both benchmarks run on. The surface and agent pointers refer to components
// in the engine's scene, so they must not be used after this struct is gone.
struct Level {
    Engine engine;
    NavSurface* surface = nullptr;
    std::vector<NavAgent*> agents;

    explicit Level(int agentCount) {
        // The scene's own setup is left empty because the constructor fills the scene itself once
        // it is open and active.
        engine.addScene("bench", [](Scene&) {});
        engine.openScene(0);
        Scene& s = engine.activeScene();
        // The fixed seed gives the same layout every run, which keeps timings comparable. Trees,
        // pieces and agents draw from this one sequence in turn, so changing a count or a range
        // also moves everything drawn later.
        Random rng(7);
        s.build([&] {
            auto& root = s.createObject("level");
            auto solid = [&](Vec3 at, Vec3 size, int layer) {
                auto& o = s.createObject("piece", &root);
                o.layer = layer;
                o.setPosition(at);
                o.addComponent<BoxCollider>().size = size;
            };
            for (Vec3 f : kFloors) {
                // The box is 1 thick and centred half a unit down, which puts its top at y = 0,
                // the height the agents are placed at.
                solid(f + Vec3{0, -0.5f, 0}, {kW, 1, kL}, kFloorLayer);
                // Side barriers; the ends stay open where floors join.
                solid(f + Vec3{-kW / 2 - 0.1f, 0.5f, 0}, {0.2f, 1, kL}, kBarrierLayer);
                // The extra 0.1 is half the barrier's thickness, so its inner face lines up with
                // the floor's edge and takes no walkable width.
                solid(f + Vec3{kW / 2 + 0.1f, 0.5f, 0}, {0.2f, 1, kL}, kBarrierLayer);
                for (int t = 0; t < 19; ++t) {
                    auto& tree = s.createObject("tree", &root);
                    tree.layer = kTreeLayer;
                    tree.setPosition(f + Vec3{rng.range(-3.5f, 3.5f), 1, rng.range(-4.5f, 4.5f)});
                    auto& c = tree.addComponent<CapsuleCollider>();
                    c.radius = 0.25f;
                    c.height = 2;
                }
                for (int p = 0; p < 4; ++p)
                    solid(f + Vec3{rng.range(-2.5f, 2.5f), 0.5f, rng.range(-4.f, 4.f)},
                          {2, 1, 0.5f}, kParkourLayer);
            }
            surface = &s.createObject("surface").addComponent<NavSurface>();
            surface->sourceRoot = &root;
            // Layers decide each collider's role: floors can be walked on, while barriers, pieces
            // and trees block.
            surface->walkableLayers = layerBit(kFloorLayer);
            surface->obstacleLayers =
                layerBit(kBarrierLayer) | layerBit(kParkourLayer) | layerBit(kTreeLayer);
        });
        surface->build();
        for (int i = 0; i < agentCount; ++i) {
            // Agents are dealt out to the floors in turn: with 20, floors 0 to 3 get three each
            // and floors 4 to 7 get two. BM_CrowdStep20Agents relies on this same index % 8 to
            // find an agent's floor.
            Vec3 f = kFloors[i % 8];
            s.build([&] {
                auto& o = s.createObject("agent");
                o.setPosition(f + Vec3{rng.range(-3.f, 3.f), 0, rng.range(-4.f, 4.f)});
                agents.push_back(&o.addComponent<NavAgent>());
            });
        }
    }
};

}  // namespace

static void BM_NavBuild8Floors(benchmark::State& state) {
    // The constructor has already built the surface once, so the loop times repeated builds over
    // unchanged geometry, with no agents present.
    Level level(0);
    for (auto _ : state) benchmark::DoNotOptimize(level.surface->build());
    state.counters["polygons"] = level.surface->polygonCount();
}
BENCHMARK(BM_NavBuild8Floors)->Unit(benchmark::kMillisecond);

static void BM_CrowdStep20Agents(benchmark::State& state) {
    Level level(20);
    auto& nav = level.engine.activeScene().system<NavigationSystem>();
    Random rng(11);
    for (auto _ : state) {
        // Roaming: whoever arrived gets a new point on its own floor.
        for (size_t i = 0; i < level.agents.size(); ++i)
            if (!level.agents[i]->hasPath())
                level.agents[i]->setDestination(
                    kFloors[i % 8] + Vec3{rng.range(-3.f, 3.f), 0, rng.range(-4.f, 4.f)});
        // Only the navigation system is advanced, by a 60th of a second, so the rest of an engine
        // frame stays out of the figure. The destination requests above are inside the timed loop
        // and do count.
        nav.frameUpdate(1 / 60.f);
    }
}
BENCHMARK(BM_CrowdStep20Agents)->Unit(benchmark::kMicrosecond);
