// The built-in player wins level 1 headless through the real game (menus by button presses,
// the hero by dragging the pointer), run as a person would run it: the executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/settings_keys.h"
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

// The index of the first line holding `text`, or -1.
int lineOf(const CommandRun& r, const std::string& text) {
    for (size_t i = 0; i < r.lines.size(); ++i)
        if (r.lines[i].find(text) != std::string::npos) return int(i);
    return -1;
}

std::string joined(const CommandRun& r) {
    std::string all;
    for (auto& l : r.lines) all += l + "\n";
    return all;
}

// A data folder of its own, removed afterwards.
struct DataDir {
    std::filesystem::path path;
    explicit DataDir(const std::string& name)
        : path(std::filesystem::temp_directory_path() /
               ("kickrun_" + name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
    }
    ~DataDir() { std::filesystem::remove_all(path); }
    std::string arg() const { return "--headless --data-dir " + path.string(); }
};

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
    // A fresh profile asks for consent first.
    EXPECT_TRUE(has(r, "consent screen: pressed 'Accept'")) << all;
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
          "--headless play --autoplay --levels x", "--headless play --autoplay --bogus",
          "play --keep-going", "--headless play --autoplay --report",
          "--headless play --autoplay --report /nonexistent-folder/report.csv",
          "--headless play --autoplay --stall-seconds 0",
          // Going past lost levels would store progress the player did not make.
          "--headless --data-dir /tmp play --autoplay --keep-going"}) {
        CommandRun r = kickrun(args);
        EXPECT_EQ(r.exitCode, 2) << args;
    }
}

TEST(Autoplay, ReportHasOneRowPerLevelPlayed) {
    DataDir dir("report");
    std::string report = (dir.path / "r.csv").string();
    std::filesystem::create_directories(dir.path);
    CommandRun r =
        kickrun(dir.arg() + " play --autoplay --level 1 --levels 2 --tries 3 --report " + report);
    std::ifstream in(report);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 3u) << joined(r);
    EXPECT_EQ(rows[0], "level,result,tries,seconds,kills,losses");
    // Level 1 has one enemy; a won level's row holds one kill per enemy and a loss cause per
    // lost try.
    EXPECT_EQ(rows[1].rfind("1,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("2,", 0), 0u) << rows[2];
    for (size_t i = 1; i < rows.size(); ++i) {
        std::stringstream cells(rows[i]);
        std::vector<std::string> c;
        for (std::string cell; std::getline(cells, cell, ',');) c.push_back(cell);
        if (rows[i].back() == ',') c.push_back("");
        ASSERT_EQ(c.size(), 6u) << rows[i];
        int tries = std::stoi(c[2]);
        EXPECT_GE(tries, 1);
        EXPECT_GT(std::stod(c[3]), 0.0);
        size_t losses = c[5].empty() ? 0 : size_t(std::count(c[5].begin(), c[5].end(), ';') + 1);
        EXPECT_EQ(losses, size_t(tries - (c[1] == "won" ? 1 : 0))) << rows[i];
        if (c[1] == "won") {
            EXPECT_EQ(c[4], "1") << rows[i];
        }
    }
}

TEST(Autoplay, AnAttemptWithoutKillsStopsWithWhatItSawAndExitOne) {
    DataDir dir("stuck");
    CommandRun r = kickrun(dir.arg() + " play --autoplay --level 3 --stall-seconds 1");
    EXPECT_EQ(r.exitCode, 1) << joined(r);
    EXPECT_TRUE(has(r, "level 3 result lost (stuck) after 1.0s: no kill for 1s, hero at ("))
        << joined(r);
    EXPECT_TRUE(has(r, "stopped: no progress for 1 s")) << joined(r);
}

TEST(Autoplay, ClosesAFullScreenAdByItsCloseButtonAndGoesOn) {
    DataDir dir("ads");
    {
        // A player of long standing: interstitials may show once the launch has run 40 s.
        SqliteSettingsStore store(dir.path.string(), {});
        store.setString(keys::FirstTimePlayTime, formatDateTime(std::time(nullptr) - 86400 * 30));
        store.setInt(keys::NeedToShowGDPR, 1);
    }
    CommandRun r = kickrun(dir.arg() + " play --autoplay --level 1 --levels 9 --tries 3");
    int ad = lineOf(r, "full-screen ad screen: pressed 'X'");
    ASSERT_GE(ad, 0) << joined(r);
    // Play went on after the ad.
    bool startedAfter = false;
    for (size_t i = size_t(ad); i < r.lines.size(); ++i)
        startedAfter |= r.lines[i].find(" start attempt ") != std::string::npos;
    EXPECT_TRUE(startedAfter) << joined(r);
}

}  // namespace
}  // namespace kr::test
