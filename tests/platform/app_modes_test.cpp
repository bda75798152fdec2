// The executable's modes: headless frames, screenshots that repeat byte for byte, bad input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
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

// Runs of the binary check for leaks (in a sanitizer build), all but the GL driver's own.
const std::string kLeakCheck = std::string("LSAN_OPTIONS=") + KICKRUN_LSAN_OPTIONS;

// Each test's data folder goes with it.
struct AppModes : ::testing::Test {
    void TearDown() override { std::filesystem::remove_all(dataDir()); }
};

// Our own binary and fixed arguments only; the driver's leaks at exit are not ours to report.
int run(const std::string& args) {
    std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + kLeakCheck + " '" +
                      std::string(KICKRUN_BINARY) + "' --data-dir '" + dataDir() + "' " + args +
                      " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Run as on a machine without a display or a chosen audio driver; every line it prints to
// stderr goes to `*printed`.
// `launch` goes before the program: variables of its own (a display that does not answer) and
// a command to run it under.
int runBare(const std::string& args, std::string* printed, const std::string& launch = "") {
    std::string err = tempPath("kr-stderr") + ".txt";
    std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER " +
                      kLeakCheck + " " + launch + " '" + std::string(KICKRUN_BINARY) +
                      "' --data-dir '" + dataDir() + "' " + args + " >/dev/null 2>'" + err + "'";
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

// A player's machine in a folder: HOME, XDG_DATA_HOME and TMPDIR all inside it, and a saved
// profile at level 50 with consent given.
struct PlayerMachine {
    std::string root = tempPath("kr-machine");
    std::string home = root + "/home", xdg = root + "/xdg", tmp = root + "/tmp";
    std::string profile = xdg + "/kickrun";
    PlayerMachine() {
        for (const std::string& d : {home, xdg, tmp}) std::filesystem::create_directories(d);
        kr::SqliteSettingsStore store(profile);
        store.setInt(kr::keys::Level, 50);
        store.setInt(kr::keys::NeedToShowGDPR, 1);
    }
    ~PlayerMachine() { std::filesystem::remove_all(root); }
    // Runs the game there without --data-dir, in the working folder `cwd` (default: root);
    // `wrapper` goes before the binary (e.g. "timeout -s KILL 1").
    int run(const std::string& args, const std::string& env = "", std::string cwd = "",
            const std::string& wrapper = "") const {
        if (cwd.empty()) cwd = root;
        std::string cmd = "cd '" + cwd +
                          "' && env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + kLeakCheck +
                          " HOME='" + home + "' XDG_DATA_HOME='" + xdg + "' TMPDIR='" + tmp + "' " +
                          env + " " + wrapper + " '" + KICKRUN_BINARY + "' " + args +
                          " >/dev/null 2>'" + root + "/stderr.txt'";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // What the last run printed on stderr.
    std::string printed() const {
        auto text = slurp(root + "/stderr.txt");
        return {text.begin(), text.end()};
    }
    int level() const { return kr::SqliteSettingsStore(profile).getInt(kr::keys::Level, -1); }
    bool empty(const std::string& dir) const {
        std::error_code ec;
        return std::filesystem::is_empty(dir, ec) || !std::filesystem::exists(dir);
    }
};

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

// Asked for the game with nowhere to show it, both ways of asking say so in one line, name what
// works without a display, and stop before anything is played or stored.
TEST_F(AppModes, PlayingWithoutADisplaySaysWhatWorksInstead) {
    for (std::string args : {"", "play", "play --level 3"}) {
        SCOPED_TRACE(args);
        std::string printed;
        EXPECT_EQ(runBare(args, &printed), 2);
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
        for (const char* named : {"--headless play --autoplay", "screenshot", "web build"})
            EXPECT_NE(printed.find(named), std::string::npos) << named << " in: " << printed;
        EXPECT_FALSE(std::filesystem::exists(dataDir() + "/analytics.jsonl"));
    }
}

// A display that is named but does not answer must not turn into a game drawn where nobody
// sees it (the video library's own fallback).
TEST_F(AppModes, ADisplayThatDoesNotAnswerIsNoDisplay) {
    std::string printed;
    // Bounded, in case some other video driver took over and opened a window after all.
    EXPECT_EQ(runBare("play", &printed, "DISPLAY=:7391 XDG_RUNTIME_DIR=/nonexistent timeout 60"),
              2);
    EXPECT_NE(printed.find("kickrun: no display to show the game on"), std::string::npos)
        << printed;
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

// Screenshots, headless frames and the built-in player, without --data-dir, on a machine with a
// saved profile: the profile is not touched (not even its file), and the throwaway folder goes.
TEST_F(AppModes, ToolRunsNeverTouchThePlayersProfile) {
    PlayerMachine m;
    auto before = slurp(m.profile + "/settings.db");
    std::string shot = m.root + "/shot.png";
    for (std::string args : {"screenshot '" + shot + "' --frames 30 --level 3 --tap 2:270,480",
                             std::string("--headless --frames 30"),
                             std::string("--headless play --autoplay --level 1 --levels 1")}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(m.run(args), 0) << m.printed();
        EXPECT_EQ(m.level(), 50);
        EXPECT_EQ(slurp(m.profile + "/settings.db"), before);
        EXPECT_FALSE(std::filesystem::exists(m.profile + "/analytics.jsonl"));
        EXPECT_TRUE(m.empty(m.tmp)) << "the throwaway folder was left behind";
    }
    EXPECT_GT(slurp(shot).size(), 100u);
}

// Pointed at a folder with --data-dir, a screenshot of a level reads the saved data there and
// writes nothing: no store file, no journal, no analytics.
TEST_F(AppModes, AScreenshotWithADataDirWritesNothingThere) {
    PlayerMachine m;
    std::string empty = m.root + "/empty";
    std::filesystem::create_directories(empty);
    EXPECT_EQ(m.run("--data-dir '" + empty + "' screenshot '" + m.root + "/a.png' --frames 20 " +
                    "--level 4 --tap 2:270,480"),
              0)
        << m.printed();
    EXPECT_TRUE(m.empty(empty));
    auto before = slurp(m.profile + "/settings.db");
    EXPECT_EQ(m.run("--data-dir '" + m.profile + "' screenshot '" + m.root + "/b.png' --frames " +
                    "20 --level 4 --tap 2:270,480"),
              0)
        << m.printed();
    EXPECT_EQ(slurp(m.profile + "/settings.db"), before);
    EXPECT_FALSE(std::filesystem::exists(m.profile + "/settings.db-wal"));
    EXPECT_FALSE(std::filesystem::exists(m.profile + "/analytics.jsonl"));
    EXPECT_EQ(m.level(), 50);
}

// With --data-dir the built-in player plays in that profile, and says that it moves the
// stored level.
TEST_F(AppModes, AnExplicitProfileSaysItsStoredLevelMoves) {
    PlayerMachine m;
    EXPECT_EQ(m.run("--data-dir '" + m.profile + "' --headless play --autoplay --level 2 " +
                    "--levels 1"),
              0);
    std::string all = m.printed();
    EXPECT_NE(all.find("moves the stored level in " + m.profile + " from 50 to 2"),
              std::string::npos)
        << all;
    EXPECT_EQ(m.level(), 3);
}

// A screenshot killed halfway (a closed terminal) leaves the saved level as it was, whether the
// run used a throwaway profile or was pointed at the player's folder.
TEST_F(AppModes, AKilledScreenshotOfALevelKeepsTheSavedLevel) {
    PlayerMachine m;
    for (std::string dataDir : {std::string(), "--data-dir '" + m.profile + "'"}) {
        SCOPED_TRACE(dataDir);
        std::string shot = m.root + "/never.png";
        // timeout's own status for a killed command.
        EXPECT_EQ(m.run(dataDir + " screenshot '" + shot + "' --frames 1000000 --level 3", "", "",
                        "timeout -s KILL 1.5"),
                  137);
        EXPECT_EQ(m.level(), 50);
    }
}

// A run killed the moment its level is won (SIGKILL: no exit code runs) has the win stored.
TEST_F(AppModes, AWinSurvivesAKillRightAfterIt) {
    PlayerMachine m;
    {
        kr::SqliteSettingsStore store(m.profile);
        store.setInt(kr::keys::Level, 1);
    }
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(KICKRUN_BINARY, KICKRUN_BINARY, "--data-dir", m.profile.c_str(), "--headless", "play",
              "--autoplay", "--levels", "3", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    char buf[512];
    bool won = false;
    while (!won && std::fgets(buf, sizeof buf, lines))
        won = std::string(buf).find("level 1 result won") != std::string::npos;
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    std::fclose(lines);
    ASSERT_TRUE(won) << "the built-in player did not win level 1";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(m.level(), 2);
}

// Saved data goes to $XDG_DATA_HOME/kickrun only when that is absolute; a relative one would
// move with the working folder, so HOME's folder is used instead.
TEST_F(AppModes, ARelativeXdgDataHomeIsIgnored) {
    PlayerMachine m;
    std::filesystem::create_directories(m.root + "/work");
    EXPECT_EQ(m.run("--frames 3", "XDG_DATA_HOME=rel", m.root + "/work"), 0);
    EXPECT_FALSE(std::filesystem::exists(m.root + "/work/rel"));
    EXPECT_TRUE(std::filesystem::exists(m.home + "/.local/share/kickrun/settings.db"));
}

TEST_F(AppModes, BadArgumentsGetAMessageNotACrash) {
    EXPECT_EQ(run("--data-dir '' --headless --frames 1"), 2);
    EXPECT_EQ(run("--data-dir= --headless --frames 1"), 2);
    EXPECT_EQ(run("--data-dir relative/folder --headless --frames 1"), 2);
    EXPECT_EQ(run("--headless --frames lots"), 2);
    EXPECT_EQ(run("--headless --frames -3"), 2);
    EXPECT_EQ(run("screenshot"), 2);
    EXPECT_EQ(run("screenshot x.png --frames 0"), 2);
    EXPECT_EQ(run("screenshot x.png --level -1"), 2);
    EXPECT_EQ(run("screenshot x.png --tap 3"), 2);
    EXPECT_EQ(run("screenshot x.png --seed -1"), 2);
    EXPECT_EQ(run("screenshot x.png --tap 3:1,2junk"), 2);
    EXPECT_EQ(run("screenshot x.png --tap -1:1,2"), 2);
    EXPECT_EQ(run("screenshot x.png --tap 99999999999:1,2"), 2);  // would wrap to a small frame
    EXPECT_EQ(run("screenshot x.png --tap 1:1e99,2"), 2);
    // One level range everywhere: a win at the highest level must still store one more.
    EXPECT_EQ(run("screenshot x.png --level 2147483647"), 2);
    EXPECT_EQ(run("--headless play --autoplay --level 2147483647"), 2);
    EXPECT_EQ(run("screenshot '" + ::testing::TempDir() + "no/such/folder/x.png' --frames 1"), 1);
    // A missing value is named as such, not as an unexpected argument.
    for (std::string args :
         {"--headless --frames", "screenshot x.png --frames", "screenshot x.png --level"}) {
        std::string printed;
        EXPECT_EQ(runBare(args, &printed), 2) << args;
        EXPECT_NE(printed.find("needs a number"), std::string::npos) << args << ": " << printed;
    }
}

}  // namespace
