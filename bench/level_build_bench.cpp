// Loading the level scene: the whole build (floors, trees, enemies, parkour pieces, both
// navigation surfaces, HUD and menus) for a level, as a scene load at a win does it.
#include <benchmark/benchmark.h>

#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "scenes/game_scenes.h"
#include "services/settings_store.h"

using namespace kr;

static void BM_LoadLevelScene(benchmark::State& state) {
    MemorySettingsStore store;
    store.setInt(keys::Level, int32_t(state.range(0)));
    store.setInt(keys::NeedToShowGDPR, 1);
    Services services;
    services.settings = &store;
    Engine engine(services);
    registerScenes(engine);
    for (auto _ : state) engine.openScene(kLevelScene);
}
BENCHMARK(BM_LoadLevelScene)->Arg(1)->Arg(12)->Arg(50)->Unit(benchmark::kMillisecond);
