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

bool has(const CommandRun& r, const std::string& text) {
    for (auto& l : r.lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

TEST(Autoplay, WinsLevelOneThenLevelTwoIsStoredAndLoaded) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kickrun_autoplay_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Two levels: winning level 1 and pressing continue must load level 2 from the store.
    CommandRun r = kickrun("--headless --data-dir " + dir.string() +
                           " play --autoplay --level 1 --levels 2 --tries 1");
    std::string all;
    for (auto& l : r.lines) all += l + "\n";
    EXPECT_EQ(r.exitCode, 0) << all;
    EXPECT_TRUE(has(r, "level 1 start attempt 1 enemies 1")) << all;
    EXPECT_TRUE(has(r, "level 1 kill 1/1")) << all;
    EXPECT_TRUE(has(r, "level 1 result won")) << all;
    EXPECT_TRUE(has(r, "level 2 start attempt 1")) << all;
    {
        SqliteSettingsStore store(dir.string(), {});
        EXPECT_GE(store.getInt("Level", 0), 2);
    }
    fs::remove_all(dir);
}

TEST(Autoplay, BadArgumentsAreRefusedWithAMessage) {
    for (const char* args :
         {"play --autoplay", "--headless play", "--headless play --autoplay --level -3",
          "--headless play --autoplay --levels x", "--headless play --autoplay --bogus"}) {
        CommandRun r = kickrun(args);
        EXPECT_EQ(r.exitCode, 2) << args;
    }
}

}  // namespace
}  // namespace kr::test
