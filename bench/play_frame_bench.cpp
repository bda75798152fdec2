// One frame of level 50 being played: every enemy awake and roaming, every cone drawn (logic,
// physics, navigation, cones; nothing is rendered). The parts are timed on the same scene:
// the cones' rebuild, one physics step and one navigation update; the rest of a frame is the
// game logic, routines and animation. Level 388 has the most enemies of any level; the menu
// frame is level 50 before play starts, where no cone shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/play_level.h"
#include "bench/spread.h"
#include "core/settings_keys.h"
#include "enemies/FieldOfView.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "scenes/game_scenes.h"
#include "services/settings_store.h"

using namespace kr;

namespace {

// Median and 99th percentile of per-call times, in microseconds.
template <class F>
void timeEach(benchmark::State& state, F&& f) {
    std::vector<double> us;
    us.reserve(4096);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    reportSpread(state, us, "us");
}

}  // namespace

void frames(benchmark::State& state, PlayLevel& level) {
    state.counters["enemies"] = double(level.gm->allEnemies().size());
    state.counters["cones"] = double(level.scene().findComponents<FieldOfView>().size());
    // The cones' fans are built when read: each frame reads every one that shows, as a frame
    // drawn on screen would.
    auto cones = level.scene().findComponents<FieldOfView>();
    timeEach(state, [&] {
        level.engine->step(kFrame);
        for (FieldOfView* c : cones)
            if (c->live() && c->viewMeshFilter && c->viewMeshFilter->live())
                c->viewMeshFilter->currentMesh();
    });
}

static void BM_Level50Frame(benchmark::State& state) {
    PlayLevel level;
    frames(state, level);
}
BENCHMARK(BM_Level50Frame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

static void BM_Level388Frame(benchmark::State& state) {
    PlayLevel level(388);
    frames(state, level);
}
BENCHMARK(BM_Level388Frame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

static void BM_Level50MenuFrame(benchmark::State& state) {
    PlayLevel level(50, false);
    frames(state, level);
}
BENCHMARK(BM_Level50MenuFrame)->Unit(benchmark::kMicrosecond)->Iterations(3000);

static void BM_Level50Cones(benchmark::State& state) {
    PlayLevel level;
    auto cones = level.scene().findComponents<FieldOfView>();
    timeEach(state, [&] {
        for (FieldOfView* c : cones) c->DrawFieldOfView();
    });
}
BENCHMARK(BM_Level50Cones)->Unit(benchmark::kMicrosecond)->Iterations(3000);

static void BM_Level50PhysicsStep(benchmark::State& state) {
    PlayLevel level;
    auto& physics = level.scene().system<PhysicsWorld>();
    timeEach(state, [&] { physics.physicsStep(0.02f); });
}
BENCHMARK(BM_Level50PhysicsStep)->Unit(benchmark::kMicrosecond)->Iterations(3000);

static void BM_Level50Navigation(benchmark::State& state) {
    PlayLevel level;
    auto& nav = level.scene().system<NavigationSystem>();
    timeEach(state, [&] { nav.frameUpdate(kFrame); });
}
BENCHMARK(BM_Level50Navigation)->Unit(benchmark::kMicrosecond)->Iterations(3000);
