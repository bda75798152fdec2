// UI and audio costs per frame: the widget list, a click's hit test, the mix of a frame.
#include <benchmark/benchmark.h>

#include "engine/audio/audio_mix.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_system.h"

using namespace kr;

namespace {
// Ten panels of twelve widgets, three of them shown: about what the level scene carries.
void buildMenus(Scene& s) {
    // Each panel gets four buttons, four labels and four images, as i % 3 picks the kind.
    for (int p = 0; p < 10; ++p) {
        auto& panel = s.createObject("Panel");
        for (int i = 0; i < 12; ++i) {
            auto& o = s.createObject("W", &panel);
            UIElement* e = nullptr;
            if (i % 3 == 0)
                e = &o.addComponent<UIButton>();
            else if (i % 3 == 1)
                e = &o.addComponent<UILabel>();
            else
                e = &o.addComponent<UIImage>();
            // Four columns by three rows, as fractions: widget 7 is in column 3, row 1, so its
            // anchor is x 0.75 + 0.125 = 0.875 and y 0.333 + 0.15 = 0.483. Every panel uses the
            // same twelve anchors, so panels overlap and differ in order alone.
            e->anchor = {float(i % 4) / 4.f + 0.125f, float(i / 4) / 3.f + 0.15f};
            e->order = p;
        }
        // Panels 0 to 2 stay active, which leaves 36 of the 120 widgets under an active panel.
        panel.setActive(p < 3);
    }
}
}  // namespace

static void BM_UiDrawList120Widgets(benchmark::State& state) {
    Engine engine;
    engine.addScene("menus", buildMenus);
    engine.openScene(0);
    for (auto _ : state) benchmark::DoNotOptimize(UiSystem::drawList(engine));
}
BENCHMARK(BM_UiDrawList120Widgets);

static void BM_UiFrameWithAClick(benchmark::State& state) {
    Engine engine;
    engine.addScene("menus", buildMenus);
    engine.openScene(0);
    bool down = false;
    // Presses and releases alternate, one per frame, so a whole click spans two iterations and the
    // reported time is the average of a press frame and a release frame.
    for (auto _ : state) {
        if (down)
            engine.pointer.release({200, 300});
        else
            engine.pointer.press({200, 300});
        down = !down;
        engine.step(1 / 60.f);
    }
}
BENCHMARK(BM_UiFrameWithAClick);

static void BM_MixEightSources512Frames(benchmark::State& state) {
    Engine engine;
    engine.addScene("sound", [](Scene& s) {
        for (int i = 0; i < 8; ++i) {
            auto& src = s.createObject("Speaker").addComponent<AudioSource>();
            src.clip = i % 2 ? clips::explosion() : clips::footstepLoop();
            // Looping keeps all eight sources sounding however many iterations run; a clip that
            // ended would make later mixes cheaper.
            src.loop = true;
            src.playOnActivate = true;
        }
    });
    engine.openScene(0);
    // Two floats for each of the 512 frames, which at 48000 frames a second is about 10.7 ms of
    // sound.
    std::vector<float> out(512 * 2);
    for (auto _ : state) {
        mixEngine(engine, out.data(), 512, 48000);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixEightSources512Frames);

// The limiter alone on a mix that is over full scale all the time (its slowest case).
static void BM_LimitLoud512Frames(benchmark::State& state) {
    Limiter limiter;
    std::vector<float> loud(512 * 2);
    // Three samples of 1.6 then four of -1.3, repeating: both lie beyond full scale of 1.0.
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = (i % 7 < 3 ? 1.6f : -1.3f);
    std::vector<float> out;
    for (auto _ : state) {
        // The limiter writes over its input, so each pass starts from a fresh loud copy. The copy
        // is part of the measured time, but after the first pass it reuses the buffer already
        // allocated.
        out = loud;
        limiter.process(out.data(), 512, 48000);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LimitLoud512Frames);
