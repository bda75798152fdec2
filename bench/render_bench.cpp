// Offscreen frames at 540 x 960: the late-level demo scene against an empty clear-and-swap.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

// One frame as the loop does it: draw into the target, blit to the window, swap. With
// `finish`, it also waits until the GL has drawn all of it, so that its time is the frame's
// whole latency. The loop never asks for that wait: the GL may still be drawing one frame
// while the next is handed to it.
void frame(platform::GlRenderer& renderer, platform::RenderTarget& target, Engine& engine,
           bool finish = true) {
    target.bind();
    renderer.render(engine, target.width(), target.height());
    target.blitTo(0, 0, 0, target.width(), target.height());
    window()->swap();
    if (finish) glFinish();
}

// The milliseconds one frame takes.
double timedFrame(platform::GlRenderer& renderer, platform::RenderTarget& target, Engine& engine) {
    auto t0 = std::chrono::steady_clock::now();
    frame(renderer, target, engine);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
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
    if (getenv("KR_CG")) {
        for (int i = 0; i < 10; ++i) frame(renderer, target, engine);
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < 20; ++i) frame(renderer, target, engine);
        CALLGRIND_TOGGLE_COLLECT;
    }
    for (auto _ : state) ms.push_back(timedFrame(renderer, target, engine));
    reportSpread(state, ms, "ms");
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = double(renderer.stats().triangles);
    state.counters["draws"] = double(renderer.stats().drawCalls);
}

// A scene of nothing but its camera, as the empty clear-and-swap draws it.
void buildEmpty(Scene& s) {
    auto& cam = s.createObject("Main Camera");
    cam.addComponent<Camera>();
    s.setMainCamera(&cam);
}

void run(benchmark::State& state, bool withScene, int samples = 0) {
    if (!window()) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    Engine engine;
    engine.addScene("demo", [withScene](Scene& s) {
        if (withScene)
            test::buildDemoScene(s);
        else
            buildEmpty(s);
    });
    engine.openScene(0);
    engine.step(1 / 60.f);
    timeFrames(state, engine, samples);
}

// The game's own level 50 (the same floors, trees, pieces and enemies the player meets), where
// the level scene opens: in play (the consent accepted and play started, so the enemies' view
// cones show) or under the main menu.
struct Level50 {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "kickrun-render-bench";
    std::unique_ptr<LocalServices> services;
    std::unique_ptr<Engine> engine;

    explicit Level50(bool play) {
        std::filesystem::remove_all(dir);
        LocalServicesOptions options;
        options.seed = 50;
        options.reachable = true;
        options.log = [](const std::string&) {};
        services = LocalServices::create(dir.string(), options);
        services->settings().setInt(keys::Level, 50);
        engine = std::make_unique<Engine>(services->view());
        registerScenes(*engine);
        engine->openScene(kSetUpScene);
        for (int i = 0; i < 1200 && !open(); ++i) engine->step(1 / 60.f);
        if (!open()) return;
        auto tap = [this](Vec2 at) {
            engine->pointer.press(at);
            engine->step(1 / 60.f);
            engine->pointer.release(at);
            for (int i = 0; i < 30; ++i) engine->step(1 / 60.f);
        };
        if (play) {
            tap({270, 620});  // Accept
            tap({270, 748});  // play
        }
        for (int i = 0; i < 30; ++i) engine->step(1 / 60.f);
    }
    ~Level50() {
        engine.reset();
        services.reset();
        std::filesystem::remove_all(dir);
    }
    bool open() const { return engine->activeSceneIndex() == kLevelScene; }
};

// Second argument 1: in play; 0: the main menu over the level.
void BM_RenderGameLevel50(benchmark::State& state) {
    if (!window()) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    Level50 level(state.range(1) != 0);
    if (!level.open()) {
        state.SkipWithError("the level scene did not open");
        return;
    }
    timeFrames(state, *level.engine, int(state.range(0)));
    state.counters["cones"] = double(coneCount(level.engine->activeScene()));
}

// Level 50 in play against the empty clear-and-swap in one process, in turns of a few frames
// each, so that both see the same machine at the same moments: the ratio of their frame rates
// no longer swings with what the machine did between two separate benchmarks. Each turn's
// first frame follows the other scene and is not counted. fps_ratio is the median over the
// pairs of turns of the empty turn's median frame time over the in-play one's: a pair lasts
// a few tens of milliseconds, so a slower or busier stretch of the run weighs on both sides.
// Those frames each wait for the GL to finish (their latency). The *_loop counters time the
// frames as the game's loop runs them, one after another with no such wait, where the GL may
// draw one frame while the next is being handed to it: a loop turn is kLoopTurn frames from an
// idle GL up to the GL having finished them all, per frame (so ms_*_loop are turn averages).
// It counts the filling and the emptying of the GL's queue once a turn, so it errs on the slow
// side, but frames the GL has queued and not yet drawn cannot make it look faster.
void BM_RenderLevel50AgainstEmpty(benchmark::State& state) {
    if (!window()) {
        state.SkipWithError("no offscreen OpenGL");
        return;
    }
    Level50 level(true);
    if (!level.open()) {
        state.SkipWithError("the level scene did not open");
        return;
    }
    Engine empty;
    empty.addScene("empty", buildEmpty);
    empty.openScene(0);
    empty.step(1 / 60.f);
    platform::GlRenderer playRenderer, emptyRenderer;
    platform::RenderTarget playTarget, emptyTarget;
    if (!playRenderer.init() || !emptyRenderer.init() || !playTarget.resize(540, 960) ||
        !emptyTarget.resize(540, 960)) {
        state.SkipWithError("renderer did not start");
        return;
    }
    constexpr int kTurn = 8, kLoopTurn = 16;
    std::vector<double> playMs, emptyMs, ratios, playLoopMs, emptyLoopMs, loopRatios;
    auto turn = [](platform::GlRenderer& r, platform::RenderTarget& t, Engine& e,
                   std::vector<double>& all) {
        std::vector<double> ms;
        for (int i = 0; i < kTurn; ++i) {
            const double one = timedFrame(r, t, e);
            if (i > 0) ms.push_back(one);
        }
        all.insert(all.end(), ms.begin(), ms.end());
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    };
    auto loopTurn = [](platform::GlRenderer& r, platform::RenderTarget& t, Engine& e,
                       std::vector<double>& all) {
        glFinish();
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kLoopTurn; ++i) frame(r, t, e, false);
        glFinish();
        all.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count() /
            kLoopTurn);
        return all.back();
    };
    for (auto _ : state) {
        double e = turn(emptyRenderer, emptyTarget, empty, emptyMs);
        double p = turn(playRenderer, playTarget, *level.engine, playMs);
        ratios.push_back(e / p);
        e = loopTurn(emptyRenderer, emptyTarget, empty, emptyLoopMs);
        p = loopTurn(playRenderer, playTarget, *level.engine, playLoopMs);
        loopRatios.push_back(e / p);
    }
    reportSpread(state, playMs, "ms_play");
    reportSpread(state, emptyMs, "ms_empty");
    reportSpread(state, playLoopMs, "ms_play_loop");
    reportSpread(state, emptyLoopMs, "ms_empty_loop");
    // In fps terms: the in-play frame rate as a share of the empty one.
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["fps_ratio"] = median(ratios);
    state.counters["fps_ratio_loop"] = median(loopRatios);
    state.counters["draws"] = double(playRenderer.stats().drawCalls);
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
BENCHMARK(BM_RenderLevel50AgainstEmpty)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderLateLevelScene)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK(BM_RenderLateLevelScene4xMsaa)->Unit(benchmark::kMillisecond)->UseRealTime();
