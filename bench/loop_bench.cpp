// The cost of one frame of the loop for a scene of 2000 objects of which 200 have hooks.
#include <benchmark/benchmark.h>

#include "engine/scene/engine.h"

using namespace kr;

namespace {
struct Hooked : Component {
    int n = 0;
    void onFrame() override { ++n; }
};
struct Quiet : Component {};
}  // namespace

static void BM_EmptyLoop2000Objects200Hooks(benchmark::State& state) {
    Engine engine;
    engine.addScene("bench", [](Scene& s) {
        for (int i = 0; i < 2000; ++i) {
            auto& o = s.createObject("o");
            if (i % 10 == 0)
                o.addComponent<Hooked>();
            else
                o.addComponent<Quiet>();
        }
    });
    engine.openScene(0);
    for (auto _ : state) engine.step(1 / 60.f);
}
BENCHMARK(BM_EmptyLoop2000Objects200Hooks);
