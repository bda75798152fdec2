// The executable's modes: headless frames, screenshots that repeat byte for byte, bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings_keys.h"
#include "services/settings_store.h"

namespace {

// Paths of this test process alone: ctest runs tests (and builds) side by side.
std::string tempPath(const std::string& stem) {
    return ::testing::TempDir() + stem + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
           std::to_string(getpid());
}

std::string dataDir() { return tempPath("kr-modes"); }

// Each test's data folder goes with it.
struct AppModes : ::testing::Test {
    void TearDown() override { std::filesystem::remove_all(dataDir()); }
};

// Our own binary and fixed arguments only; the driver's leaks at exit are not ours to report.
int run(const std::string& args) {
    std::string cmd =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 '" +
        std::string(KICKRUN_BINARY) + "' --data-dir '" + dataDir() + "' " + args +
        " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Run as on a machine without a display or a chosen audio driver; every line it prints to
// stderr goes to `*printed`.
int runBare(const std::string& args, std::string* printed) {
    std::string err = tempPath("kr-stderr") + ".txt";
    std::string cmd =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER "
        "ASAN_OPTIONS=detect_leaks=0 '" +
        std::string(KICKRUN_BINARY) + "' --data-dir '" + dataDir() + "' " + args +
        " >/dev/null 2>'" + err + "'";
    int status = std::system(cmd.c_str());
    std::ifstream in(err);
    printed->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<char> slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(AppModes, HeadlessRunsItsFramesAndExits) { EXPECT_EQ(run("--headless --frames 5"), 0); }

// The window mode (the default command), headless and screenshots, with no display and no sound
// card: each runs its frames and says nothing but its own lines.
TEST_F(AppModes, EveryModeRunsWithoutADisplayOrSoundDevice) {
    std::string shot = tempPath("kr-shot-bare") + ".png";
    for (std::string args : {std::string("--frames 3"), std::string("--headless --frames 3"),
                             "screenshot '" + shot + "' --frames 3"}) {
        SCOPED_TRACE(args);
        std::string printed;
        EXPECT_EQ(runBare(args, &printed), 0);
        std::istringstream lines(printed);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind("kickrun", 0), 0u) << line;
    }
    auto png = slurp(shot);
    std::filesystem::remove(shot);
    ASSERT_GT(png.size(), 100u);
    EXPECT_EQ(std::string(png.begin(), png.begin() + 4), "\x89PNG");
}

TEST_F(AppModes, ScreenshotsAreByteIdenticalAcrossRuns) {
    std::string a = tempPath("kr-shot-a") + ".png", b = tempPath("kr-shot-b") + ".png";
    std::remove(a.c_str());
    std::remove(b.c_str());
    // In play, where the enemies roam by the game's random source.
    const std::string play = " --frames 130 --level 12 --tap 60:270,620 --tap 100:270,748";
    ASSERT_EQ(run("screenshot '" + a + "'" + play), 0);
    ASSERT_EQ(run("--screenshot '" + b + "'" + play), 0);
    auto pa = slurp(a), pb = slurp(b);
    std::filesystem::remove(a);
    std::filesystem::remove(b);
    ASSERT_GT(pa.size(), 100u);
    EXPECT_EQ(std::string(pa.begin(), pa.begin() + 4), "\x89PNG");
    EXPECT_EQ(pa, pb);
}

TEST_F(AppModes, ScreenshotOfALevelKeepsTheSavedLevel) {
    std::string dir = dataDir();
    {
        kr::SqliteSettingsStore store(dir);
        store.setInt(kr::keys::Level, 4);
    }
    std::string shot = tempPath("kr-shot-level") + ".png";
    ASSERT_EQ(run("screenshot '" + shot + "' --frames 5 --level 12 --tap 2:270,480"), 0);
    EXPECT_GT(slurp(shot).size(), 100u);
    std::filesystem::remove(shot);
    kr::SqliteSettingsStore store(dir);
    EXPECT_EQ(store.getInt(kr::keys::Level, -1), 4);
}

TEST_F(AppModes, BadArgumentsGetAMessageNotACrash) {
    EXPECT_EQ(run("--headless --frames lots"), 2);
    EXPECT_EQ(run("--headless --frames -3"), 2);
    EXPECT_EQ(run("screenshot"), 2);
    EXPECT_EQ(run("screenshot x.png --frames 0"), 2);
    EXPECT_EQ(run("screenshot x.png --level -1"), 2);
    EXPECT_EQ(run("screenshot x.png --tap 3"), 2);
    EXPECT_EQ(run("screenshot x.png --seed -1"), 2);
    EXPECT_EQ(run("screenshot x.png --tap 3:1,2junk"), 2);
    EXPECT_EQ(run("screenshot x.png --tap -1:1,2"), 2);
    EXPECT_EQ(run("screenshot '" + ::testing::TempDir() + "no/such/folder/x.png' --frames 1"), 1);
}

}  // namespace
