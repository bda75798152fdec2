// "run": the game itself. Until the window exists this runs the headless loop for a while.
#include <cstdio>

#include "app/command.h"
#include "engine/scene/engine.h"

namespace {

int runGame(const kr::app::Options& options, const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "kickrun run: unexpected argument '%s'\n", args.front().c_str());
        return 2;
    }
    kr::Engine engine;
    engine.addScene("empty", [](kr::Scene&) {});
    engine.openScene(0);
    for (int i = 0; i < 60; ++i) engine.step(1 / 60.f);
    std::printf("kickrun: ran %llu frames headless\n", (unsigned long long)engine.time.frameCount());
    return 0;
}

KICKRUN_COMMAND("run", "            run the game (the default)", runGame);

}  // namespace
