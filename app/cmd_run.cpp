// "run": the game itself, in a window, or with --headless for a number of frames without one.
#include <cstdio>
#include <cstdlib>

#include "app/command.h"
#include "app/game.h"
#include "platform/display.h"
#include "platform/game_loop.h"

namespace {

constexpr int kDefaultHeadlessFrames = 600;
constexpr float kHeadlessFrameTime = 1.f / 60.f;

// A whole number from the command line, or false with a message.
bool parseCount(const char* option, const std::string& text, int* out) {
    try {
        size_t used = 0;
        long v = std::stol(text, &used);
        if (used == text.size() && v >= 0 && v <= 100'000'000) {
            *out = int(v);
            return true;
        }
    } catch (...) {
    }
    std::fprintf(stderr, "kickrun: %s needs a whole number from 0 to 100000000, not '%s'\n", option,
                 text.c_str());
    return false;
}

int runGame(const kr::app::Options& options, const std::vector<std::string>& args) {
    int frames = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--frames") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "kickrun run: --frames needs a number\n");
                return 2;
            }
            if (!parseCount("--frames", args[++i], &frames)) return 2;
        } else {
            std::fprintf(stderr, "kickrun run: unexpected argument '%s'\n", args[i].c_str());
            return 2;
        }
    }
    // An endless game nobody can see would only burn the processor and log play that never
    // happened; a run of a set number of frames (a check) goes on offscreen.
    const bool seen = options.headless || kr::platform::displayAvailable();
    if (!seen && frames < 0) {
        std::fprintf(stderr, "%s\n", kr::platform::kNoDisplayMessage);
        return 2;
    }
    // Frames without a window are a check of the build, not someone playing.
    auto game = kr::app::makeGame(options.headless ? options.asToolRun() : options);
    if (!game) return 2;
    if (options.headless) {
        kr::platform::runHeadless(*game->engine, frames < 0 ? kDefaultHeadlessFrames : frames,
                                  kHeadlessFrameTime);
        std::printf("kickrun: ran %llu frames headless\n",
                    (unsigned long long)game->engine->time.frameCount());
        return 0;
    }
    kr::platform::WindowOptions window;
    window.frames = frames;
    if (!seen)
        std::fprintf(stderr, "kickrun: no display found, running %d frames offscreen\n", frames);
    return kr::platform::runWindow(*game->engine, window);
}

KICKRUN_COMMAND("run", "[--frames N]  run the game (the default); headless: N frames (600)",
                runGame);

}  // namespace
