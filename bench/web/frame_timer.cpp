// Times the frames of a level in play with a plain clock, the same way in the desktop build and
// in the browser build under node, so the two can be set side by side (frame_ratio.sh).
// usage: kickrun_frame_timer [LEVEL [FRAMES]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/play_level.h"

int main(int argc, char** argv) {
    int level = argc > 1 ? std::atoi(argv[1]) : 50;
    int frames = argc > 2 ? std::atoi(argv[2]) : 3000;
    if (level < 1 || frames < 1) {
        std::fprintf(stderr, "usage: kickrun_frame_timer [LEVEL [FRAMES]]\n");
        return 2;
    }
    kr::PlayLevel play(level);
    std::vector<double> us;
    us.reserve(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        play.engine->step(kr::kFrame);
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    double mean = 0;
    for (double v : us) mean += v / double(us.size());
    std::printf("level %d: %d frames, median %.1f us, p99 %.1f us, mean %.1f us\n", level, frames,
                us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)], mean);
    return 0;
}
