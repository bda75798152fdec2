// "run": the game itself. Until the window exists this runs the headless loop for a while.
#include <cstdio>

#include "app/command.h"
#include "app/game.h"

namespace {

int runGame(const kr::app::Options& options, const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "kickrun run: unexpected argument '%s'\n", args.front().c_str());
        return 2;
    }
    auto game = kr::app::makeGame(options);
    for (int i = 0; i < 60; ++i) game->engine->step(1 / 60.f);
    std::printf("kickrun: ran %llu frames headless\n", (unsigned long long)game->engine->time.frameCount());
    return 0;
}

KICKRUN_COMMAND("run", "            run the game (the default)", runGame);

}  // namespace
