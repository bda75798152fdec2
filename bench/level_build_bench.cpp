// Loading the level scene for a level: the whole build (floors, trees, enemies, parkour pieces,
// both navigation surfaces, HUD and menus). "Reload" is what a win does: the previous level
// scene is torn down and the next one built; "Build" is the build alone on a fresh engine.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/play_level.h"
#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "scenes/game_scenes.h"
#include "services/settings_store.h"

using namespace kr;

namespace {

struct Game {
    MemorySettingsStore store;
    std::unique_ptr<Engine> engine;
    explicit Game(int level) : engine(makeBenchEngine(store, level)) {}
};

}  // namespace

static void BM_ReloadLevelScene(benchmark::State& state) {
    Game game(int(state.range(0)));
    for (auto _ : state) game.engine->openScene(kLevelScene);
}
BENCHMARK(BM_ReloadLevelScene)->Arg(1)->Arg(12)->Arg(50)->Unit(benchmark::kMillisecond);

static void BM_BuildLevelScene(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>(int(state.range(0)));
        state.ResumeTiming();
        game->engine->openScene(kLevelScene);
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildLevelScene)->Arg(1)->Arg(12)->Arg(50)->Unit(benchmark::kMillisecond);
