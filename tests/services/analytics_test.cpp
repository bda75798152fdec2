// Analytics: the in-memory recorder and the JSON-lines file, escaping and order.
#include "services/analytics.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "services/system_services.h"
#include "tests/services/temp_dir.h"
#include "tests/services/tiny_disk.h"

namespace kr {
namespace {

constexpr std::time_t kNoon = 1'798'027'200;  // 2026-12-23 12:00:00 UTC

// Seven parameters holding both kinds of value, whole numbers and text. add() returns the object
// so calls can be chained. Tests below rely on this order and on the count, so a change here
// reaches them too.
AnalyticsParams basicReport() {
    AnalyticsParams p;
    p.add("level_number", 4)
        .add("level_name", std::string("3_level"))
        .add("level_type", std::string("normal"));
    p.add("level_diff", std::string("easy"))
        .add("level_loop", 1)
        .add("level_random", 0)
        .add("level_count", 7);
    return p;
}

// getline drops the newline and also returns a last piece that has none, so a torn tail counts as
// a line.
std::vector<std::string> lines(const std::string& path) {
    std::istringstream in(test::readFile(path));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

TEST(RecordingAnalytics, KeepsNameOrderedParamsAndUtcTime) {
    ManualClock clock(kNoon);
    RecordingAnalytics rec(&clock);
    rec.report("level_start", basicReport());
    clock.advance(5);
    rec.report("tutorial", AnalyticsParams().add("step_name", std::string("01_ParkourFightMove")));
    // report() only records; flushed() stays at 0 until flush() takes both events in one go.
    EXPECT_EQ(rec.flushed(), 0u);
    rec.flush();
    ASSERT_EQ(rec.events().size(), 2u);
    EXPECT_EQ(rec.flushes(), 1);
    EXPECT_EQ(rec.flushed(), 2u);
    const auto& e = rec.events()[0];
    EXPECT_EQ(e.name, "level_start");
    EXPECT_EQ(e.time, kNoon);
    ASSERT_EQ(e.params.size(), 7u);
    // The first and last names show that insertion order is kept. Sorted by name, "level_count"
    // would come first.
    EXPECT_EQ(e.params.items()[0].first, "level_number");
    EXPECT_EQ(std::get<int32_t>(e.params.items()[0].second), 4);
    EXPECT_EQ(e.params.items()[6].first, "level_count");
    EXPECT_EQ(rec.named("tutorial").size(), 1u);
    // The time is taken at report(), not at flush(): this event is 5 s later than the first
    // although both were flushed together.
    EXPECT_EQ(rec.named("tutorial")[0].time, kNoon + 5);
}

TEST(AnalyticsJson, LineHasNameParamsInOrderAndUtcTime) {
    AnalyticsEvent e{"level_finish", basicReport(), kNoon};
    e.params.add("result", std::string("lose"))
        .add("continue", 0)
        .add("time", 59)
        .add("progress", -33);
    // The whole line is compared, which pins the spacing, the member order (name, params, time)
    // and the UTC form. The four parameters added last come last.
    EXPECT_EQ(
        toJsonLine(e),
        "{\"name\":\"level_finish\",\"params\":{\"level_number\":4,\"level_name\":\"3_level\","
        "\"level_type\":\"normal\",\"level_diff\":\"easy\",\"level_loop\":1,\"level_random\":0,"
        "\"level_count\":7,\"result\":\"lose\",\"continue\":0,\"time\":59,\"progress\":-33},"
        "\"time\":\"2026-12-23T12:00:00Z\"}");
    // No parameters still give an empty object, and time 0 is written out in full as the epoch.
    EXPECT_EQ(toJsonLine({"x", {}, 0}),
              "{\"name\":\"x\",\"params\":{},\"time\":\"1970-01-01T00:00:00Z\"}");
}

TEST(AnalyticsJson, EscapesTextAndReplacesBrokenUtf8) {
    struct Case {
        std::string in, out;
    };
    // Raw bytes beside their quoted form. Broken UTF-8 gives one replacement escape per bad byte:
    // two for the three-byte character cut after its second byte, three for the encoded surrogate.
    // Valid multi-byte text, 0x7f and the slash pass unchanged. The null case gives its length of
    // 5, since a plain literal would end at the null.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"a\nb\tc\rd\be\ff", "\"a\\nb\\tc\\rd\\be\\ff\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\x7f\""},
        {"caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xae",
         "\"caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x8e\xae\""},
        {"bad\xff", "\"bad\\ufffd\""},
        {"cut\xe2\x9c", "\"cut\\ufffd\\ufffd\""},
        {"overlong\xc0\xaf", "\"overlong\\ufffd\\ufffd\""},
        {"surrogate\xed\xa0\x80", "\"surrogate\\ufffd\\ufffd\\ufffd\""},
        {"</script>", "\"</script>\""},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonQuote(c.in), c.out) << c.in;
}

TEST(AnalyticsJson, ParsesBackWhatItWrites) {
    AnalyticsEvent e{"we\"ird \\ name\n", {}, kNoon + 17};
    // Hard cases for the round trip: a quote in a key, control bytes in text, both ends of the
    // 32-bit range, then an empty key with empty text. "z" goes in before "a", so a reader that
    // sorted its keys would fail.
    e.params.add("k\"1", std::string("v\t\x01\xe2\x9c\x93"))
        .add("min", INT32_MIN)
        .add("max", INT32_MAX);
    e.params.add("", std::string()).add("z", 0).add("a", std::string("\xf0\x9f\x8e\xae"));
    auto back = parseJsonLine(toJsonLine(e));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, e.name);
    EXPECT_EQ(back->time, e.time);
    // Compares keys, values, value types and order in one go.
    EXPECT_EQ(back->params.items(), e.params.items());
    // Escapes another writer may use.
    auto other = parseJsonLine(
        R"( { "time" : "2026-12-23T12:00:00Z", "params" : {"s":"\u00e9\ud83c\udfae\/"}, "name":"n" } )");
    // The reader also accepts extra spaces, members in another order, an escaped slash and unicode
    // escapes; the surrogate pair is joined into one four-byte character.
    ASSERT_TRUE(other);
    EXPECT_EQ(std::get<std::string>(other->params.items()[0].second), "\xc3\xa9\xf0\x9f\x8e\xae/");
}

TEST(AnalyticsJson, RejectsLinesOfAnotherForm) {
    // Reasons for refusal include missing members, a time in another form, numbers outside 32-bit
    // whole values (4294967296 is 2 to the 32nd), a repeated key, a nested value, a lone
    // surrogate, text after the object, an unknown member and a raw newline inside a string.
    const char* bad[] = {
        "",
        "{}",
        "[]",
        R"({"name":"n","params":{}})",
        R"({"name":"n","params":{},"time":"yesterday"})",
        R"({"name":"n","params":{"a":1.5},"time":"2026-12-23T12:00:00Z"})",
        R"({"name":"n","params":{"a":4294967296},"time":"2026-12-23T12:00:00Z"})",
        R"({"name":"n","params":{"a":1,"a":2},"time":"2026-12-23T12:00:00Z"})",
        R"({"name":"n","params":{"a":[1]},"time":"2026-12-23T12:00:00Z"})",
        R"({"name":"n","params":{"a":"\ud800"},"time":"2026-12-23T12:00:00Z"})",
        R"({"name":"n","params":{},"time":"2026-12-23T12:00:00Z"} trailing)",
        R"({"name":"n","params":{},"time":"2026-12-23T12:00:00Z","extra":1})",
        "{\"name\":\"raw\nnewline\",\"params\":{},\"time\":\"2026-12-23T12:00:00Z\"}",
        R"({"name":"unterminated,"params":{},"time":"2026-12-23T12:00:00Z"})",
    };
    for (const char* line : bad) EXPECT_FALSE(parseJsonLine(line)) << line;
}

TEST(JsonLinesAnalytics, AppendsOneLinePerEventOnFlush) {
    test::TempDir dir;
    ManualClock clock(kNoon);
    // This folder does not exist yet, so the sink has to make it before its first write.
    std::string data = dir.path() + "/data";
    {
        JsonLinesAnalytics sink(data, &clock);
        EXPECT_EQ(sink.path(), data + "/analytics.jsonl");
        sink.report("level_start", basicReport());
        clock.advance(1);
        sink.report(
            "rate_us",
            AnalyticsParams().add("show_reason", std::string("new_player")).add("rate_result", 0));
        EXPECT_FALSE(std::filesystem::exists(sink.path()));  // nothing before the flush
        sink.flush();
        EXPECT_EQ(sink.written(), 2u);
        EXPECT_EQ(sink.pending(), 0u);
        sink.flush();  // nothing waiting: nothing written
        sink.report("tutorial",
                    AnalyticsParams().add("step_name", std::string("01_ParkourFightMove")));
        sink.flush();
    }
    {
        JsonLinesAnalytics again(data, &clock);  // a later launch appends
        again.report("after_restart", {});
    }  // reported but not flushed: written when the sink goes away
    // Read after both sinks are gone: three lines from the first, plus the one written as the
    // second was destroyed.
    auto got = lines(data + "/analytics.jsonl");
    ASSERT_EQ(got.size(), 4u);
    std::vector<std::string> names;
    for (auto& l : got) {
        auto e = parseJsonLine(l);
        ASSERT_TRUE(e) << l;
        names.push_back(e->name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"level_start", "rate_us", "tutorial", "after_restart"}));
    EXPECT_EQ(parseJsonLine(got[0])->params.items(), basicReport().items());
    // Checked as exact text; the time ends in 01 because the clock was moved one second before
    // this report.
    EXPECT_EQ(got[1],
              "{\"name\":\"rate_us\",\"params\":{\"show_reason\":\"new_player\",\"rate_result\":0},"
              "\"time\":\"2026-12-23T12:00:01Z\"}");
}

TEST(JsonLinesAnalytics, UnwritableFileKeepsEventsForALaterFlush) {
    test::TempDir dir;
    std::string data = dir.file("data");
    // With a plain file holding the folder's name, the folder cannot be made and each flush fails
    // until the file is removed.
    test::writeFile(data, "a file where the folder should be");
    std::vector<std::string> log;
    ManualClock clock(kNoon);
    JsonLinesAnalytics sink(data, &clock, [&](const std::string& l) { log.push_back(l); });
    sink.report("a", {});
    sink.flush();
    sink.report("b", {});
    sink.flush();
    // A failed flush drops nothing, so "a" is still waiting when "b" joins it.
    EXPECT_EQ(sink.pending(), 2u);
    EXPECT_EQ(log.size(), 1u);  // said once, not per event
    // Once the way is clear, the same sink makes the folder and writes both waiting events without
    // a new report.
    std::filesystem::remove(data);
    sink.flush();
    EXPECT_EQ(sink.pending(), 0u);
    EXPECT_EQ(lines(sink.path()).size(), 2u);
}

// Anything but a regular file in the file's place: the game never waits on it (a pipe with no
// reader would block an ordinary open for ever), says so once, and keeps the events until a
// file can be written.
TEST(JsonLinesAnalytics, OnlyARegularFileIsWritten) {
    struct Case {
        const char* name;
        // A plain function pointer, to which the captureless lambdas below convert. It returns
        // void, as ASSERT_EQ needs of the function it is used in.
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"folder", [](const std::string& p) { std::filesystem::create_directories(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::string path = dir.file("analytics.jsonl");
        // Put in place before the sink exists, so the very first flush meets it.
        c.make(path);
        std::vector<std::string> log;
        ManualClock clock(kNoon);
        JsonLinesAnalytics sink(dir.path(), &clock,
                                [&](const std::string& l) { log.push_back(l); });
        sink.report("level_start", basicReport());
        sink.flush();
        sink.report("level_finish", basicReport());
        sink.flush();
        EXPECT_EQ(sink.pending(), 2u);
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log[0].find("not a regular file"), std::string::npos) << log[0];
        // remove() takes away a pipe and an empty folder alike, and the sink then writes without
        // being rebuilt.
        std::filesystem::remove(path);
        sink.flush();
        EXPECT_EQ(sink.pending(), 0u);
        EXPECT_EQ(lines(path).size(), 2u);
    }
}

// A line torn by an earlier run is ended before this run's first event, so no event is lost
// to it; the fragment stays as it was.
TEST(JsonLinesAnalytics, ATornLastLineDoesNotSwallowTheNextEvent) {
    test::TempDir dir;
    std::string path = dir.file("analytics.jsonl");
    std::string whole = "{\"name\":\"tutorial\",\"params\":{},\"time\":\"2026-12-23T12:00:00Z\"}";
    // One whole line, then the start of another with no newline, as a write cut short would leave
    // it.
    test::writeFile(path, whole + "\n" + "{\"name\":\"level_sta");
    ManualClock clock(kNoon);
    {
        JsonLinesAnalytics sink(dir.path(), &clock);
        sink.report("level_start", basicReport());
        sink.flush();
        sink.report("level_finish", basicReport());
        sink.flush();
    }
    auto got = lines(path);
    // The old line, the fragment and two new events. The second flush matters: a line break added
    // before every flush, not just after a torn tail, would show here as an extra empty line.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], whole);
    EXPECT_EQ(got[1], "{\"name\":\"level_sta");
    ASSERT_TRUE(parseJsonLine(got[2]));
    EXPECT_EQ(parseJsonLine(got[2])->name, "level_start");
    ASSERT_TRUE(parseJsonLine(got[3]));
    EXPECT_EQ(parseJsonLine(got[3])->name, "level_finish");
}

// On a full disk no half line is left; the events wait and follow once there is room.
TEST(JsonLinesAnalytics, AFullDiskKeepsTheEventsAndLeavesNoHalfLine) {
    test::TinyDisk disk("64k");
    // Mounting may not be possible where the tests run; the test is then skipped with the reason
    // instead of failing.
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    ManualClock clock(kNoon);
    std::vector<std::string> log;
    JsonLinesAnalytics sink(disk.path(), &clock, [&](const std::string& l) { log.push_back(l); });
    // Written while there is room, so the file already holds a whole line when the disk fills up.
    sink.report("tutorial", {});
    sink.flush();
    disk.fill();
    // Each line takes about 190 bytes, so the batch is about 38 kB: far more than spare room in
    // the file's last block would normally hold, yet within the 64k once space is freed.
    for (int i = 0; i < 200; ++i) sink.report("level_start", basicReport());
    sink.flush();
    EXPECT_EQ(sink.pending(), 200u);
    EXPECT_EQ(log.size(), 1u);
    // Only the first line may be there. A batch written in part would show as extra lines or as
    // one that does not parse.
    auto before = lines(sink.path());
    ASSERT_EQ(before.size(), 1u);
    EXPECT_TRUE(parseJsonLine(before[0]));
    disk.free();
    sink.flush();
    EXPECT_EQ(sink.pending(), 0u);
    auto after = lines(sink.path());
    // The line from before plus the 200 that waited, with none lost or written twice.
    ASSERT_EQ(after.size(), 201u);
    for (auto& l : after) EXPECT_TRUE(parseJsonLine(l)) << l;
}

}  // namespace
}  // namespace kr
