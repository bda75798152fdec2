// The built-in player wins level 1 headless through the real game (menus by button presses,
// the hero by dragging the pointer), run as a person would run it: the executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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
#include "tests/platform/wav_file.h"
#include "tests/services/temp_dir.h"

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

// Seconds of the file with sound in them (their level above -50 dB full scale).
int secondsWithSound(const WavFile& w) {
    const size_t perSecond = size_t(w.rate) * size_t(w.channels);
    int heard = 0;
    for (size_t at = 0; at + perSecond <= w.samples.size(); at += perSecond) {
        double sum = 0;
        for (size_t i = at; i < at + perSecond; ++i) sum += double(w.samples[i]) * w.samples[i];
        heard += std::sqrt(sum / double(perSecond)) > 0.00316;
    }
    return heard;
}

// Five levels as they would be heard: music all the way (menus and results included), kicks,
// coins, shots and stings over it, and nothing at or above full scale.
TEST(Autoplay, TheSoundOfFiveLevelsNeverClipsAndTheMusicNeverStops) {
    TempDir dir;
    const std::string file = dir.file("run.wav");
    CommandRun r = kickrun("--headless --data-dir " + dir.path() +
                           " play --autoplay --level 1 --levels 5 --audio-out " + file);
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_TRUE(has(r, "5 won"));
    WavFile w = readWav(file);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    const int seconds = int(w.frames() / size_t(w.rate));
    ASSERT_GT(seconds, 20) << "five levels with their menus and result screens";
    float peak = 0;
    for (float v : w.samples) peak = std::max(peak, std::abs(v));
    EXPECT_LT(peak, 0.99f);
    EXPECT_GT(peak, 0.3f) << "the kicks are heard";
    EXPECT_GE(secondsWithSound(w), int(std::ceil(0.9 * seconds)));
}

// Sound switched off in the settings: the recording is silent, music included.
TEST(Autoplay, TheVolumeSwitchSilencesTheRecording) {
    TempDir dir;
    {
        SqliteSettingsStore store(dir.path(), {});
        store.setInt(keys::Volume, 0);
    }
    const std::string file = dir.file("quiet.wav");
    CommandRun r = kickrun("--headless --data-dir " + dir.path() +
                           " play --autoplay --level 1 --audio-out " + file);
    ASSERT_EQ(r.exitCode, 0);
    WavFile w = readWav(file);
    ASSERT_TRUE(w.ok);
    ASSERT_GT(w.frames(), size_t(w.rate));
    for (float v : w.samples) ASSERT_EQ(v, 0.f);
}

TEST(Autoplay, BadArgumentsAreRefusedWithAMessage) {
    for (const char* args :
         {"play --autoplay", "--headless play", "--headless play --autoplay --level -3",
          "--headless play --autoplay --levels x", "--headless play --autoplay --bogus",
          "--headless play --autoplay --audio-out", "play --audio-out x.wav", "play --keep-going",
          "--headless play --autoplay --report",
          "--headless play --autoplay --report /nonexistent-folder/report.csv",
          "--headless play --autoplay --stall-seconds 0",
          // Going past lost levels would store progress the player did not make.
          "--headless --data-dir /tmp play --autoplay --keep-going"}) {
        CommandRun r = kickrun(args);
        EXPECT_EQ(r.exitCode, 2) << args;
    }
    TempDir dir;
    EXPECT_EQ(kickrun("--headless --data-dir " + dir.path() + " play --autoplay --audio-out " +
                      dir.file("no/such/folder/x.wav"))
                  .exitCode,
              1);
}

TEST(Autoplay, ReportHasOneRowPerLevelPlayed) {
    TempDir dir;
    std::string report = dir.file("r.csv");
    CommandRun r = kickrun("--headless --data-dir " + dir.path() +
                           " play --autoplay --level 1 --levels 2 --tries 3 --report " + report);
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
    TempDir dir;
    CommandRun r =
        kickrun("--headless --data-dir " + dir.path() +
                " play --autoplay --level 3 --stall-seconds 1 --report " + dir.file("r.csv"));
    EXPECT_EQ(r.exitCode, 1) << joined(r);
    EXPECT_TRUE(has(r, "level 3 result lost (stuck) after 1.0s: no kill for 1s, hero at ("))
        << joined(r);
    EXPECT_TRUE(has(r, "stopped: no progress for 1 s")) << joined(r);
    // The report keeps the level the run stopped on, with its cause.
    std::ifstream in(dir.file("r.csv"));
    std::string header, row;
    std::getline(in, header);
    std::getline(in, row);
    EXPECT_EQ(row, "3,lost,1,1.0,0,stuck");
}

TEST(Autoplay, ClosesAFullScreenAdByItsCloseButtonAndGoesOn) {
    TempDir dir;
    {
        // A player of long standing: interstitials may show once the launch has run 40 s.
        SqliteSettingsStore store(dir.path(), {});
        store.setString(keys::FirstTimePlayTime, formatDateTime(std::time(nullptr) - 86400 * 30));
        store.setInt(keys::NeedToShowGDPR, 1);
    }
    CommandRun r = kickrun("--headless --data-dir " + dir.path() +
                           " play --autoplay --level 1 --levels 9 --tries 3");
    int ad = lineOf(r, "full-screen ad screen: pressed 'X'");
    ASSERT_GE(ad, 0) << joined(r);
    // Play went on after the ad.
    bool startedAfter = false;
    for (size_t i = size_t(ad); i < r.lines.size(); ++i)
        startedAfter |= r.lines[i].find(" start attempt ") != std::string::npos;
    EXPECT_TRUE(startedAfter) << joined(r);
}

TEST(Autoplay, AFreshProfileMeetsItsFirstAdAfterTwoMinutesOfPlayHoweverFastTheRun) {
    // Interstitials wait until two minutes after the first launch. A run steps minutes of play
    // in a second or two, and must meet them where a player would, not never (or, on a slow
    // machine, sooner).
    CommandRun r = kickrun("--headless play --autoplay --level 1 --levels 15 --tries 3");
    int ad = lineOf(r, "full-screen ad screen: pressed 'X'");
    ASSERT_GE(ad, 0) << joined(r);
    int before = 0;
    for (int i = 0; i < ad; ++i) before += r.lines[size_t(i)].find(" result ") != std::string::npos;
    EXPECT_GE(before, 5) << joined(r);
}

}  // namespace
}  // namespace kr::test
