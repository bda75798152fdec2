// The level inspector: `kickrun layout N` against the worked examples, and bad level numbers.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "scenes/layout_report.h"

namespace kr {
namespace {

// Checks the layout text in two ways: kickrun() runs the built program through a shell and keeps
// its output and exit state, while other tests call levelLayoutJson and parseLevelNumber directly
// in the test process. has() then looks for exact fragments, so key order, spacing and the three
// decimals are all part of what is pinned.
struct CommandRun {
    int status;
    std::string out;
};

CommandRun kickrun(const std::string& args) {
    // The shell parses args, so quotes in it act as shell quotes. Folding stderr into the pipe
    // lets a test find a message whichever stream it was printed on.
    std::string cmd = std::string(KICKRUN_BINARY) + " " + args + " 2>&1";
    // If popen fails, status stays -1 and out stays empty, so a test expecting status 0 fails.
    CommandRun r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    // pclose returns a wait status, not the bare exit code (an exit code of 1 reads as 256 on
    // Linux), so callers compare it only with 0.
    r.status = pclose(p);
    return r;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(LayoutCommand, LevelOne) {
    CommandRun r = kickrun("layout 1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "{\"level\": 1, \"camera\": [17.000, -29.000, 13.000]")) << r.out;
    // The closing bracket belongs to the fragment, so a second floor in the list would fail this
    // too.
    EXPECT_TRUE(has(r.out,
                    "\"floors\": [{\"index\": 0, \"template\": 2, \"x\": 0.000, \"z\": 0.000, "
                    "\"removed\": []}]"))
        << r.out;
    EXPECT_TRUE(has(r.out,
                    "\"enemies\": [{\"floor\": 0, \"template\": 1, \"type\": 0, \"x\": 3.250, "
                    "\"y\": 0.000, \"z\": 2.250}]"))
        << r.out;
    EXPECT_TRUE(has(
        r.out, "\"x\": -4.678, \"y\": 3.300, \"z\": -15.301, \"yaw\": 196.000, \"swapped\": false"))
        << r.out;
    EXPECT_TRUE(has(
        r.out, "\"x\": 6.156, \"y\": 3.300, \"z\": -16.914, \"yaw\": 105.000, \"swapped\": true"))
        << r.out;
}

// Neighbouring floors lose the barriers on their shared edge: floor 1 lies 10 further in z than
// floor 0, so 0 lacks its top and 1 its bottom; floor 2 lies 8 further in x, so 1 lacks its right
// and 2 its left.
TEST(LayoutCommand, LevelTwelve) {
    const std::string out = levelLayoutJson(12);
    for (const char* part :
         {"{\"index\": 0, \"template\": 0, \"x\": 0.000, \"z\": 0.000, \"removed\": [\"top\"]}",
          "{\"index\": 1, \"template\": 0, \"x\": 0.000, \"z\": 10.000, \"removed\": [\"bottom\", "
          "\"right\"]}",
          "{\"index\": 2, \"template\": 1, \"x\": 8.000, \"z\": 10.000, \"removed\": [\"top\", "
          "\"left\"]}",
          "{\"index\": 3, \"template\": 2, \"x\": 8.000, \"z\": 20.000, \"removed\": [\"bottom\"]}",
          "{\"floor\": 2, \"template\": 1, \"type\": 0, \"x\": 5.750, \"y\": 0.000, \"z\": 10.250}",
          "{\"floor\": 3, \"template\": 1, \"type\": 1, \"x\": 8.000, \"y\": 0.000, \"z\": 20.000}",
          "{\"floor\": 0, \"template\": 1, \"x\": 1.174, \"z\": 0.762, \"yaw\": 114.000}",
          "{\"floor\": 3, \"template\": 0, \"x\": 9.000, \"z\": 15.000, \"yaw\": 108.000}",
          "\"templates\": {\"floor\": 3, \"enemy\": 2, \"tree\": 4, \"parkour\": 6}"})
        EXPECT_TRUE(has(out, part)) << part << "\n" << out;
}

TEST(LayoutCommand, DemoLevelPrintsItsFloorAndEnemy) {
    const std::string out = levelLayoutJson(0);
    EXPECT_TRUE(has(out, "\"camera\": [23.000, 27.000, 14.000]")) << out;
    EXPECT_TRUE(has(out,
                    "\"floors\": [{\"index\": 0, \"template\": 0, \"x\": 0.000, \"z\": 0.000, "
                    "\"removed\": []}]"))
        << out;
    EXPECT_TRUE(has(out, "\"enemies\": [{\"floor\": 0, \"template\": 0, \"type\": 0, \"x\": 0.000"))
        << out;
    EXPECT_TRUE(has(out, "\"trees\": []")) << out;
}

TEST(LayoutCommand, RefusesWhatIsNoLevelNumber) {
    // 2147483647 is the largest 32-bit int, one above the highest number accepted below. The shell
    // turns the escaped quotes into an empty argument.
    for (const char* bad : {"-1", "2147483647", "1.5", "abc", "12x", "\"\""}) {
        CommandRun r = kickrun(std::string("layout ") + bad);
        EXPECT_NE(r.status, 0) << bad;
        EXPECT_TRUE(has(r.out, "not a level number")) << bad << ": " << r.out;
    }
    EXPECT_NE(kickrun("layout").status, 0);
    EXPECT_EQ(parseLevelNumber("2147483646"), 2147483646);
    EXPECT_EQ(parseLevelNumber("0"), 0);
}

}  // namespace
}  // namespace kr
