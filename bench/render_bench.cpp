// Offscreen frames at 540 x 960: the late-level demo scene against an empty clear-and-swap.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/spread.h"
#include "core/settings_keys.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "platform/gl_renderer.h"
#include "platform/gl_window.h"
#include "platform/render_target.h"
#include "scenes/game_scenes.h"
#include "services/local_services.h"
#include "tests/render/demo_scene.h"

namespace {

using namespace kr;

platform::GlWindow* window() {
    static platform::GlWindow* w = [] {
        platform::chooseVideoDriver(true);
        auto* made = new platform::GlWindow();
        if (!made->open("bench", 540, 960, true, nullptr)) {
            delete made;
            return (platform::GlWindow*)nullptr;
        }
        return made;
    }();
    return w;
}

// View cones on screen: live renderers of meshes named "View Mesh".
int coneCount(Scene& scene) {
    int n = 0;
    for (auto* r : scene.findComponents<MeshRenderer>())
        if (r->live() && r->mesh && r->mesh->name == "View Mesh") ++n;
    return n;
}

// One frame as the loop does it: draw into the target, blit to the window, swap.
void frame(platform::GlRenderer& renderer, platform::RenderTarget& target, Engine& engine) {
    target.bind();
    renderer.render(engine, target.width(), target.height());
    target.blitTo(0, 0, 0, target.width(), target.height());
    window()->swap();
    glFinish();
}

// Times frames of a prepared engine through the same steps as the loop.
void timeFrames(benchmark::State& state, Engine& engine, int samples) {
    platform::GlRenderer renderer;
    platform::RenderTarget target;
    if (!renderer.init() || !target.resize(540, 960, samples)) {
        state.SkipWithError("renderer did not start");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        frame(renderer, target, engine);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    reportSpread(state, ms, "ms");
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = double(renderer.stats().triangles);
    state.counters["draws"] = double(renderer.stats().drawCalls);
}

void run(benchmark::State& state, bool withScene, int samples = 0) {
    if (!window()) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    Engine engine;
    engine.addScene("demo", [withScene](Scene& s) {
        if (withScene) {
            test::buildDemoScene(s);
        } else {
            auto& cam = s.createObject("Main Camera");
            cam.addComponent<Camera>();
            s.setMainCamera(&cam);
        }
    });
    engine.openScene(0);
    engine.step(1 / 60.f);
    timeFrames(state, engine, samples);
}

// The game's own level 50 (the same floors, trees, pieces and enemies the player meets),
// drawn where the level scene opens.
void BM_RenderGameLevel50(benchmark::State& state) {
    if (!window()) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    auto dir = std::filesystem::temp_directory_path() / "kickrun-render-bench";
    std::filesystem::remove_all(dir);
    LocalServicesOptions options;
    options.seed = 50;
    options.reachable = true;
    options.log = [](const std::string&) {};
    auto services = LocalServices::create(dir.string(), options);
    services->settings().setInt(keys::Level, 50);
    Engine engine(services->view());
    registerScenes(engine);
    engine.openScene(kSetUpScene);
    for (int i = 0; i < 1200 && engine.activeSceneIndex() != kLevelScene; ++i)
        engine.step(1 / 60.f);
    if (engine.activeSceneIndex() != kLevelScene) {
        state.SkipWithError("the level scene did not open");
        return;
    }
    // Second argument 1: the consent accepted and play started, so the enemies' view cones
    // show; 0: the main menu over the level.
    auto tap = [&engine](Vec2 at) {
        engine.pointer.press(at);
        engine.step(1 / 60.f);
        engine.pointer.release(at);
        for (int i = 0; i < 30; ++i) engine.step(1 / 60.f);
    };
    if (state.range(1)) {
        tap({270, 620});  // Accept
        tap({270, 748});  // play
    }
    for (int i = 0; i < 30; ++i) engine.step(1 / 60.f);
    timeFrames(state, engine, int(state.range(0)));
    state.counters["cones"] = double(coneCount(engine.activeScene()));
    std::filesystem::remove_all(dir);
}

void BM_RenderEmptyClearAndSwap(benchmark::State& state) { run(state, false); }
void BM_RenderLateLevelScene(benchmark::State& state) { run(state, true); }

void BM_RenderLateLevelScene4xMsaa(benchmark::State& state) { run(state, true, 4); }

BENCHMARK(BM_RenderGameLevel50)
    ->Args({0, 0})
    ->Args({4, 0})
    ->Args({0, 1})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RenderEmptyClearAndSwap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderLateLevelScene)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK(BM_RenderLateLevelScene4xMsaa)->Unit(benchmark::kMillisecond)->UseRealTime();
