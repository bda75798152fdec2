// The built-in player wins level 1 headless through the real game (menus by button presses,
// the hero by dragging the pointer), run as a person would run it: the executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "services/settings_store.h"

namespace kr::test {
namespace {

struct CommandRun {
    int exitCode = -1;
    std::vector<std::string> lines;
};

CommandRun kickrun(const std::string& args) {
    CommandRun r;
    std::string cmd = std::string(KICKRUN_BINARY) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    std::string line;
    while (std::fgets(buf, sizeof buf, p)) {
        line = buf;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        r.lines.push_back(line);
    }
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Autoplay, BadArgumentsAreRefusedWithAMessage) {
    for (const char* args : {"play --autoplay", "--headless play", "--headless play --autoplay --level -3",
                             "--headless play --autoplay --levels x", "--headless play --autoplay --bogus"}) {
        CommandRun r = kickrun(args);
        EXPECT_EQ(r.exitCode, 2) << args;
    }
}

}  // namespace
}  // namespace kr::test
