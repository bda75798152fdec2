// "screenshot FILE": plays the game offscreen for a number of fixed-length frames and writes
// the last one as a PNG; needs no display.
#include <cstdio>
#include <string>

#include "app/command.h"
#include "app/game.h"
#include "platform/game_loop.h"

namespace {

bool parseFrames(const std::string& text, int* out) {
    try {
        size_t used = 0;
        long v = std::stol(text, &used);
        if (used == text.size() && v >= 1 && v <= 1'000'000) {
            *out = int(v);
            return true;
        }
    } catch (...) {
    }
    std::fprintf(stderr, "kickrun screenshot: --frames needs a whole number from 1 to 1000000, not '%s'\n",
                 text.c_str());
    return false;
}

int screenshot(const kr::app::Options& options, const std::vector<std::string>& args) {
    std::string file;
    int frames = 120;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--frames" && i + 1 < args.size()) {
            if (!parseFrames(args[++i], &frames)) return 2;
        } else if (file.empty() && !args[i].empty() && args[i][0] != '-') {
            file = args[i];
        } else {
            std::fprintf(stderr, "kickrun screenshot: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: kickrun screenshot FILE [--frames N]\n");
        return 2;
    }
    auto game = kr::app::makeGame(options);
    kr::platform::WindowOptions window;
    window.offscreen = true;
    window.audio = false;
    window.frames = frames;
    window.fixedFrameTime = 1.f / 60.f;
    window.screenshotPath = file;
    int code = kr::platform::runWindow(*game->engine, window);
    if (code == 0) std::printf("kickrun: wrote %s after %d frames\n", file.c_str(), frames);
    return code;
}

KICKRUN_COMMAND("screenshot", "FILE [--frames N]  render N frames (120) offscreen and save the last as PNG",
                screenshot);

}  // namespace

namespace {
// The same as a flag, as in "kickrun --screenshot FILE --frames N".
KICKRUN_COMMAND("--screenshot", "FILE [--frames N]  the same as 'screenshot'", screenshot);
}  // namespace
