// "screenshot FILE": plays the game offscreen for a number of fixed-length frames and writes
// the last one as a PNG; needs no display.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/command.h"
#include "app/game.h"
#include "core/settings_keys.h"
#include "platform/game_loop.h"

namespace {

bool parseNumber(const char* option, const std::string& text, long lo, long hi, int* out) {
    try {
        size_t used = 0;
        long v = std::stol(text, &used);
        if (used == text.size() && v >= lo && v <= hi) {
            *out = int(v);
            return true;
        }
    } catch (...) {
    }
    std::fprintf(stderr, "kickrun screenshot: %s needs a whole number from %ld to %ld, not '%s'\n",
                 option, lo, hi, text.c_str());
    return false;
}

int screenshot(const kr::app::Options& options, const std::vector<std::string>& args) {
    std::string file;
    int frames = 120, level = -1, seed = 1;
    struct Tap {
        int frame;
        float x, y;
    };
    std::vector<Tap> taps;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--frames" && i + 1 < args.size()) {
            if (!parseNumber("--frames", args[++i], 1, 1'000'000, &frames)) return 2;
        } else if (args[i] == "--level" && i + 1 < args.size()) {
            if (!parseNumber("--level", args[++i], 0, 1'000'000, &level)) return 2;
        } else if (args[i] == "--seed" && i + 1 < args.size()) {
            if (!parseNumber("--seed", args[++i], 0, 1'000'000'000, &seed)) return 2;
        } else if (args[i] == "--tap" && i + 1 < args.size()) {
            Tap t{};
            char rest = 0;
            if (std::sscanf(args[++i].c_str(), "%d:%f,%f%c", &t.frame, &t.x, &t.y, &rest) != 3 ||
                t.frame < 0 || !std::isfinite(t.x) || !std::isfinite(t.y)) {
                std::fprintf(
                    stderr,
                    "kickrun screenshot: --tap wants FRAME:X,Y (logical pixels), not '%s'\n",
                    args[i].c_str());
                return 2;
            }
            taps.push_back(t);
        } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
            file = args[i];
        } else {
            std::fprintf(stderr, "kickrun screenshot: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr,
                     "usage: kickrun screenshot FILE [--frames N] [--level L] [--seed S] "
                     "[--tap FRAME:X,Y]...\n");
        return 2;
    }
    // A picture only looks: the saved data is read but never changed, and level L is shown
    // from memory. The same arguments draw the same picture: the game's random source is seeded.
    kr::app::Options look = options.asToolRun();
    look.keepWritesInMemory = true;
    look.services.seed = uint32_t(seed);
    auto game = kr::app::makeGame(look);
    if (!game) return 2;
    if (level >= 0) game->engine->services.settings->setInt(kr::keys::Level, level);
    kr::platform::WindowOptions window;
    window.offscreen = true;
    window.audio = false;
    window.frames = frames;
    window.fixedFrameTime = 1.f / 60.f;
    window.screenshotPath = file;
    // A tap is a press at its frame and the release one frame later, through the pointer.
    window.beforeFrame = [&taps](int frame, kr::Engine& engine) {
        for (const Tap& t : taps) {
            if (t.frame == frame) engine.pointer.press({t.x, t.y});
            if (t.frame + 1 == frame) engine.pointer.release({t.x, t.y});
        }
    };
    int code = kr::platform::runWindow(*game->engine, window);
    if (code == 0) std::printf("kickrun: wrote %s after %d frames\n", file.c_str(), frames);
    return code;
}

KICKRUN_COMMAND(
    "screenshot",
    "FILE [--frames N] [--level L] [--seed S] [--tap F:X,Y]...  render N frames (120) of\n"
    "                    level L offscreen with taps at frames F and random seed S (1), save\n"
    "                    the last as PNG",
    screenshot);

}  // namespace

namespace {
// The same as a flag, as in "kickrun --screenshot FILE --frames N".
KICKRUN_COMMAND("--screenshot", "FILE [...]  the same as 'screenshot'", screenshot);
}  // namespace
