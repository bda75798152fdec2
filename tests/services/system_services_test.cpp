// Clock, reachability, haptics and the URL opener.
#include "services/system_services.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/services/temp_dir.h"

namespace kr {
namespace {

TEST(Clocks, SystemIsUtcNowAndManualMovesOnlyWhenTold) {
    SystemClock sys;
    std::time_t t = sys.nowUtc();
    // The two readings may fall on either side of a second's change, so a difference of 1 is
    // allowed.
    EXPECT_LE(std::abs(t - std::time(nullptr)), 1);
    ManualClock manual(1000);
    EXPECT_EQ(manual.nowUtc(), 1000);
    manual.advance(121);
    EXPECT_EQ(manual.nowUtc(), 1121);
    manual.set(5);
    EXPECT_EQ(manual.nowUtc(), 5);
    // A ten-character date, a space and an eight-character time make 19.
    EXPECT_EQ(formatDateTime(ManualClock().nowUtc()).size(), 19u);
}

TEST(Reachability, OverrideAnswersInsteadOfTheSystem) {
    SystemReachability r;
    // Kept for the comparison at the end, which assumes that the machine's connection does not
    // change while the test runs.
    bool system = r.reachable();  // whatever this machine says, it must not crash
    (void)system;
    r.setOverride(false);
    EXPECT_FALSE(r.reachable());
    r.setOverride(true);
    EXPECT_TRUE(r.reachable());
    // An empty optional removes the override, which is different from forcing either answer.
    r.setOverride(std::nullopt);
    EXPECT_EQ(r.reachable(), system);
}

TEST(Haptics, RecordsPlayedKindsAndHonoursTheSwitch) {
    std::vector<std::string> log;
    RecordingHaptics h([&](const std::string& l) { log.push_back(l); });
    EXPECT_TRUE(h.enabled());
    h.play(HapticKind::MediumImpact);
    h.setEnabled(false);
    // Played while switched off: it is counted as suppressed but neither recorded nor logged, and
    // it is not made up for when the switch goes back on.
    h.play(HapticKind::Selection);
    h.setEnabled(true);
    h.play(HapticKind::Selection);
    EXPECT_EQ(h.played(),
              (std::vector<HapticKind>{HapticKind::MediumImpact, HapticKind::Selection}));
    EXPECT_EQ(h.suppressed(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"haptic: medium impact", "haptic: selection"}));
}

TEST(UrlOpener, OnlyPlainHttpAndHttpsAddressesAreOpenable) {
    struct Case {
        const char* url;
        bool ok;
    };
    // An address needs an http or https scheme in any letter case, two slashes and a host. A
    // leading dash is refused because the opener program could take it for an option, and blanks
    // or line breaks are refused wherever they stand.
    const Case cases[] = {
        {"https://kickrun.example.com/privacy-policy", true},
        {"http://example.com", true},
        {"HTTPS://Example.com/a?b=c#d", true},
        {"https://example.com/?q=$(touch${IFS}x);rm${IFS}-rf${IFS}~",
         true},  // odd but one harmless argument
        {"market://details?id=com.kickrun.game", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-e https://example.com", false},
        {"--help", false},
        {"https:example.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.com", false},
        {"https://example.com/\nsecond", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
    // Well formed except for its 3014 characters, so it is the length that gets it refused.
    EXPECT_FALSE(isOpenableUrl("https://e.com/" + std::string(3000, 'a')));
}

// A stand-in opener that writes its arguments, one per line, to a file.
std::string writeRecorder(const test::TempDir& dir) {
    std::string script = dir.file("opener.sh");
    // The quoted "$@" keeps each argument whole, so an address that had been split would show up
    // as several lines in args.txt.
    test::writeFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                                dir.file("args.txt") + "\n");
    // The opener is started directly as a program, so the script needs its execute permission.
    chmod(script.c_str(), 0755);
    return script;
}

// open() does not wait for the program it starts, so the result has to be polled for, up to 200
// times 10 ms, or about 2 seconds.
std::string waitForFile(const std::string& path) {
    for (int i = 0; i < 200 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates the file before the loop writes to it, so its existence alone does not
    // mean that the text is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return test::readFile(path);
}

TEST(UrlOpener, PassesTheAddressAsOneArgumentWithoutAShell) {
    test::TempDir dir;
    std::vector<std::string> log;
    SystemUrlOpener opener(writeRecorder(dir), [&](const std::string& l) { log.push_back(l); });
    // Each of these would run a command if a shell saw the text.
    std::string url = "https://example.com/?a=1;touch${IFS}" + dir.file("pwned") +
                      "&b=$(touch${IFS}" + dir.file("pwned") + ")`id`|cat";
    ASSERT_TRUE(isOpenableUrl(url));
    ASSERT_TRUE(opener.open(url));
    // An exact match covers both points: one line means one argument, and the unexpanded text
    // means that no shell rewrote it.
    EXPECT_EQ(waitForFile(dir.file("args.txt")), url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
    // reap() collects finished children and returns how many are still running. The script may
    // need a moment to exit, so this retries for about a second.
    for (int i = 0; i < 100 && opener.reap() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(opener.reap(), 0u);  // no zombies left behind
    EXPECT_TRUE(log.empty());
}

TEST(UrlOpener, RefusesOtherAddressesAndMissingOpeners) {
    test::TempDir dir;
    std::vector<std::string> log;
    auto capture = [&](const std::string& l) { log.push_back(l); };
    // A working opener is used on purpose: if a refused address did get through, it would leave
    // args.txt behind for the later check.
    SystemUrlOpener opener(writeRecorder(dir), capture);
    EXPECT_FALSE(opener.open("market://details?id=com.kickrun.game"));
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("no app store"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("market://details?id=com.kickrun.game"), std::string::npos) << log[0];
    EXPECT_EQ(log[1].find("market"), std::string::npos) << log[1];
    // Only a well-formed store page is named in the log.
    EXPECT_TRUE(isStorePageUrl("market://details?id=com.kickrun.game"));
    for (const char* bad : {"market://details?id=", "market://details?id=a\nb",
                            "market://search?q=x", "https://details?id=x"})
        EXPECT_FALSE(isStorePageUrl(bad)) << bad;
    // Gives a wrongly started script time to write its file, since checking at once could miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(std::filesystem::exists(dir.file("args.txt")));  // nothing was started

    SystemUrlOpener missing("kickrun-no-such-opener-program", capture);
    // A program that cannot be found is reported by open() itself, not discovered later when the
    // child is collected.
    EXPECT_FALSE(missing.open("https://example.com"));
    EXPECT_NE(log.back().find("cannot start"), std::string::npos);

    RecordingUrlOpener rec;
    EXPECT_TRUE(rec.open("https://example.com"));
    EXPECT_FALSE(rec.open("market://details?id=x"));
    // The recorder applies the same refusal but notes both requests, including the one it turned
    // down.
    EXPECT_EQ(rec.requested.size(), 2u);
}

}  // namespace
}  // namespace kr
