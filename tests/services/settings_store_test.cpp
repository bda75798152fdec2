// The settings store on a real SQLite file in a temporary folder.
#include "services/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "core/settings_keys.h"
#include "tests/services/temp_dir.h"

namespace kr {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Collects the store's log lines so that tests can check both what was reported and that nothing
// was.
struct Captured {
    std::vector<std::string> lines;
    // The returned function holds this object's address, so a Captured must stay in place and
    // outlive each store that logs to it. The tests declare it before the store for that reason.
    LogFn fn() {
        return [this](const std::string& l) { lines.push_back(l); };
    }
    bool any(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

// busyMs limits how long the store waits for another connection's lock. Tests that hold a lock on
// purpose pass 20 or 50, so the expected failure comes quickly.
SqliteSettingsStore::Options quiet(Captured& log, int busyMs = 2000) {
    SqliteSettingsStore::Options o;
    o.log = log.fn();
    o.busyTimeoutMs = busyMs;
    return o;
}

// Runs SQL on the file through a connection of the test's own.
void rawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ returns from the enclosing function on failure, which is why this helper has to
    // return void.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    // err stays null when the SQL succeeds, and sqlite3_free accepts null.
    sqlite3_free(err);
    sqlite3_close(db);
}

TEST(SqliteSettingsStore, FreshFileReadsTheDefaultsAndUsesWal) {
    TempDir dir;
    Captured log;
    std::string data = dir.path() + "/nested/data";  // folder created on demand
    SqliteSettingsStore store(data, quiet(log));
    ASSERT_TRUE(store.persistent());
    EXPECT_TRUE(fs::exists(data + "/settings.db"));
    EXPECT_EQ(store.getInt(keys::Level), 0);
    EXPECT_EQ(store.getInt(keys::Coins), 0);
    // The second argument is what an absent key reads as. Passing 1 here and nothing for Level
    // shows that the caller's default comes back, not a fixed zero.
    EXPECT_EQ(store.getInt(keys::Volume, 1), 1);
    EXPECT_EQ(store.getInt(keys::Vibrate, 1), 1);
    EXPECT_EQ(store.getString(keys::FirstTimePlayTime, "0"), "0");
    // Creating the folder and the file is a normal first run, so it is not reported.
    EXPECT_TRUE(log.lines.empty());

    // WAL mode is recorded in the database file itself, so a separate connection can ask for it
    // while the store is still open.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.path().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // The text belongs to the statement, so it is compared before sqlite3_finalize releases it.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The typing rule holds for both stores alike.
class TypedStores : public ::testing::TestWithParam<bool> {
  protected:
    // The parameter picks the store: true for SQLite, false for memory. The name generator in the
    // instantiation below relies on the same meaning.
    void SetUp() override {
        if (GetParam())
            store_ = std::make_unique<SqliteSettingsStore>(dir_.path(), quiet(log_));
        else
            store_ = std::make_unique<MemorySettingsStore>();
    }
    // Members are destroyed in reverse order, so store_ closes first, while log_ and dir_ still
    // exist. Keep store_ last.
    TempDir dir_;
    Captured log_;
    std::unique_ptr<SettingsStore> store_;
};

TEST_P(TypedStores, RoundTripsAndTypeRule) {
    SettingsStore& s = *store_;
    // The default 7 is not among the values, so a set that got lost cannot pass as a successful
    // read.
    for (int32_t v : {0, 1, -1, 250, std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::max()}) {
        s.setInt("n", v);
        EXPECT_EQ(s.getInt("n", 7), v);
    }
    // The last text is built with an explicit length of 3 because it contains a zero byte, which
    // must not cut it short. The empty text must come back as empty, not as the default.
    for (std::string v : {std::string(), std::string("12/23/2026 07:49:30"),
                          std::string("caf\xc3\xa9 \xe2\x9c\x93"), std::string("a\0b", 3)}) {
        s.setString("t", v);
        EXPECT_EQ(s.getString("t", "dflt"), v);
    }
    // A text reads as an integer only when it spells one exactly; an integer reads as its
    // digits. A set of the other type replaces the value.
    EXPECT_EQ(s.getInt("t", 42), 42);
    // The first loop ended on the largest int32_t, so those are the digits expected here.
    EXPECT_EQ(s.getString("n", "dflt"), "2147483647");
    s.setString("n", "now text");
    EXPECT_EQ(s.getInt("n", 5), 5);
    EXPECT_EQ(s.getString("n"), "now text");
    s.setInt("n", 3);
    EXPECT_EQ(s.getString("n", "d"), "3");
    EXPECT_EQ(s.getInt("n"), 3);
    // Spaces around the number, a plus sign, a zero fraction and an exponent are all accepted as
    // long as the value is whole and fits. The smallest value is written as a subtraction because
    // 2147483648 by itself does not fit in an int.
    for (auto [text, value] :
         std::vector<std::pair<std::string, int32_t>>{{"12", 12},
                                                      {" -7 ", -7},
                                                      {"+5", 5},
                                                      {"12.0", 12},
                                                      {"1e3", 1000},
                                                      {"2147483647", 2147483647},
                                                      {"-2147483648", -2147483647 - 1}}) {
        s.setString("t", text);
        EXPECT_EQ(s.getInt("t", 42), value) << text;
    }
    // Each of these must give the caller's default: a fraction, values beyond int32_t (2147483648
    // is one too many), trailing letters, blank text, hexadecimal, non-finite names and doubled
    // signs.
    for (std::string text :
         {"12.5", "2147483648", "1e10", "12abc", "", " ", "0x10", "nan", "inf", "+-3", "--3"}) {
        s.setString("t", text);
        EXPECT_EQ(s.getInt("t", 42), 42) << text;
    }
    // Keys are case-sensitive.
    s.setInt("Level", 9);
    EXPECT_EQ(s.getInt("level", -1), -1);
}

INSTANTIATE_TEST_SUITE_P(Both, TypedStores, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Sqlite" : "Memory"; });

// The inner block destroys the first store, so the second one can only get its values from the
// file.
TEST(SqliteSettingsStore, ValuesSurviveClosingAndReopening) {
    TempDir dir;
    Captured log;
    {
        SqliteSettingsStore store(dir.path(), quiet(log));
        store.setInt(keys::Level, 12);
        store.setInt(keys::Volume, 0);
        store.setString(keys::FirstTimePlayTime, "12/23/2026 07:49:30");
    }
    SqliteSettingsStore store(dir.path(), quiet(log));
    EXPECT_EQ(store.getInt(keys::Level), 12);
    // Volume was saved as 0 and the default is 1, so a stored zero must not be taken for a missing
    // value.
    EXPECT_EQ(store.getInt(keys::Volume, 1), 0);
    EXPECT_EQ(store.getString(keys::FirstTimePlayTime, "0"), "12/23/2026 07:49:30");
    EXPECT_TRUE(log.lines.empty());
}

// Each set has to be committed by the time it returns, since the child dies without running the
// store's destructor.
TEST(SqliteSettingsStore, ValueSetByAKilledProcessIsThere) {
    TempDir dir;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must never return into the test runner, or the remaining tests would run twice.
    // Both ways out of this branch end the process directly.
    if (child == 0) {
        // The child never closes the store: SIGKILL leaves no chance to flush anything.
        auto* store = new SqliteSettingsStore(dir.path());
        store->setInt(keys::Coins, 251);
        store->setString(keys::FirstTimePlayTime, "01/02/2027 03:04:05");
        // Coins is written a second time so that the parent can tell the newest commit, 252, from
        // the earlier 251.
        store->setInt(keys::Coins, 252);
        kill(getpid(), SIGKILL);
        _exit(3);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells death by signal from the _exit(3) fallback, which would mean that the kill did not
    // happen.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_TRUE(fs::exists(dir.file("settings.db-wal")));  // the commits sit in the journal

    Captured log;
    // SQLite recovers the commits from the journal when the file is opened again, with no help
    // from the dead process.
    SqliteSettingsStore store(dir.path(), quiet(log));
    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(store.getInt(keys::Coins), 252);
    EXPECT_EQ(store.getString(keys::FirstTimePlayTime, "0"), "01/02/2027 03:04:05");
}

// One way to spoil settings.db. make receives the full path of the file and is a plain function
// pointer, so the lambdas in the table cannot capture anything.
struct BadFile {
    const char* name;
    void (*make)(const std::string& path);
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const BadFile& b, std::ostream* os) { *os << b.name; }

const BadFile kBadFiles[] = {
    {"Text", [](const std::string& p) { test::writeFile(p, std::string(4096, 'x') + "not a db"); }},
    {"HeaderThenGarbage",
     [](const std::string& p) {
         // The length of 16 keeps the zero byte that ends SQLite's header string. The file then
         // passes for a database at first sight and fails only further in.
         std::string bytes("SQLite format 3\0", 16);
         for (int i = 0; i < 8192; ++i) bytes += char(i * 37 + 11);
         test::writeFile(p, bytes);
     }},
    {"ForeignDatabase",
     [](const std::string& p) { rawExec(p, "CREATE TABLE users(id INTEGER, name TEXT)"); }},
    {"WrongColumns",
     [](const std::string& p) {
         // The table has the expected name but a single value column, so a matching table name
         // alone must not get a file accepted.
         rawExec(p,
                 "CREATE TABLE settings(key TEXT PRIMARY KEY, value); "
                 "PRAGMA application_id=1263686484; PRAGMA user_version=1");
     }},
    {"FutureVersion",
     [](const std::string& p) {
         // Here the separate integer and text columns are present and user_version is 7. Such a
         // file is put aside like a damaged one, not read or overwritten.
         rawExec(p,
                 "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, int_value INTEGER, "
                 "text_value TEXT) WITHOUT ROWID; "
                 "PRAGMA application_id=1263686484; PRAGMA user_version=7");
     }},
    {"DamagedPages",
     [](const std::string& p) {
         {
             // The store takes a folder, not a file, hence parent_path. The surrounding block
             // closes it before the bytes are read, so its journal has been folded into the main
             // file by then.
             SqliteSettingsStore store(fs::path(p).parent_path().string());
             // 400 texts of 200 bytes come to about 80,000 bytes, enough to spread over many pages
             // behind the first.
             for (int i = 0; i < 400; ++i)
                 store.setString("k" + std::to_string(i), std::string(200, 'v'));
         }
         // Keep the header page, scribble over the b-tree pages behind it.
         std::string bytes = test::readFile(p);
         // Starting at 4096 leaves the header intact, so the damage shows only when the later
         // pages are examined.
         for (size_t i = 4096; i < bytes.size(); i += 7) bytes[i] = char(0xA5 ^ i);
         test::writeFile(p, bytes);
     }},
};

class DamagedFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(DamagedFile, IsMovedAsideAndTheStoreStartsFresh) {
    TempDir dir;
    std::string path = dir.file("settings.db");
    GetParam().make(path);
    // Read before the store opens, because opening moves the file away from this path.
    std::string original = test::readFile(path);
    ASSERT_FALSE(original.empty());

    Captured log;
    {
        SqliteSettingsStore store(dir.path(), quiet(log));
        ASSERT_TRUE(store.persistent());
        ASSERT_FALSE(store.movedAsideTo().empty());
        // rfind with position 0 can match only at the start, so this checks the prefix: the copy
        // stays in the same folder, under the old name plus ".bad-".
        EXPECT_EQ(store.movedAsideTo().rfind(path + ".bad-", 0), 0u) << store.movedAsideTo();
        EXPECT_EQ(test::readFile(store.movedAsideTo()), original);  // kept byte for byte
        EXPECT_TRUE(log.any("moved it to " + store.movedAsideTo())) << log.lines.front();
        EXPECT_EQ(store.getInt(keys::Level), 0);
        EXPECT_EQ(store.getInt(keys::Volume, 1), 1);
        store.setInt(keys::Level, 4);
    }
    // Emptied so that the last check sees only what the second launch reports, which must be
    // nothing.
    log.lines.clear();
    SqliteSettingsStore again(dir.path(), quiet(log));
    EXPECT_TRUE(again.movedAsideTo().empty());
    EXPECT_EQ(again.getInt(keys::Level), 4);
    EXPECT_TRUE(log.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// SQLite looks for a journal under the database's name plus "-wal". One left in place would sit
// beside the fresh settings.db, although it belongs to the file that was moved.
TEST(SqliteSettingsStore, StaleJournalIsMovedAsideWithTheFile) {
    TempDir dir;
    test::writeFile(dir.file("settings.db"), "garbage garbage garbage");
    test::writeFile(dir.file("settings.db-wal"), std::string(100, '\x01'));
    Captured log;
    SqliteSettingsStore store(dir.path(), quiet(log));
    ASSERT_TRUE(store.persistent());
    EXPECT_TRUE(fs::exists(store.movedAsideTo() + "-wal"));
    store.setInt("k", 1);
    EXPECT_EQ(store.getInt("k"), 1);
}

TEST(SqliteSettingsStore, TwoDamagedLaunchesKeepBothCopies) {
    TempDir dir;
    Captured log;
    test::writeFile(dir.file("settings.db"), "first bad file");
    // The store is a temporary that closes at the end of this statement, before the next line
    // spoils the new file. The two launches follow at once, so the name of the copy has to be
    // unique even then.
    std::string first = SqliteSettingsStore(dir.path(), quiet(log)).movedAsideTo();
    test::writeFile(dir.file("settings.db"), "second bad file");
    std::string second = SqliteSettingsStore(dir.path(), quiet(log)).movedAsideTo();
    ASSERT_NE(first, second);
    EXPECT_EQ(test::readFile(first), "first bad file");
    EXPECT_EQ(test::readFile(second), "second bad file");
}

// Cases where the store cannot get at its file at all, as opposed to BadFile, where it opens one
// and finds the content unfit.
struct Unusable {
    const char* name;
    // Prepares the folder; returns the data folder to open. Sets *holder to keep a lock.
    std::string (*make)(const TempDir& dir, sqlite3** holder);
};

void PrintTo(const Unusable& u, std::ostream* os) { *os << u.name; }

const Unusable kUnusable[] = {
    {"DataFolderIsAFile",
     [](const TempDir& d, sqlite3**) {
         test::writeFile(d.file("data"), "a file where the folder should be");
         return d.file("data");
     }},
    {"StoreFileIsAFolder",
     [](const TempDir& d, sqlite3**) {
         fs::create_directories(d.file("settings.db"));
         return d.path();
     }},
    {"LockedByAnotherProcess",
     [](const TempDir& d, sqlite3** holder) {
         // The connection is handed back open because closing it would release the lock. It is a
         // second connection within this process, which SQLite locks out just the same.
         sqlite3_open(d.file("settings.db").c_str(), holder);
         // A new file is not in WAL mode, so an exclusive transaction shuts out readers as well as
         // writers. The store therefore cannot even look at the content.
         sqlite3_exec(*holder, "CREATE TABLE x(a); BEGIN EXCLUSIVE; INSERT INTO x VALUES(1)",
                      nullptr, nullptr, nullptr);
         return d.path();
     }},
};

class UnusableFile : public ::testing::TestWithParam<Unusable> {};

// Being unable to open a file says nothing about its content, so the store must neither move it
// nor start a new one. It reports once and works from memory.
TEST_P(UnusableFile, FallsBackToMemoryWithAMessage) {
    TempDir dir;
    sqlite3* holder = nullptr;
    std::string data = GetParam().make(dir, &holder);
    Captured log;
    {
        SqliteSettingsStore store(data, quiet(log, 50));
        EXPECT_FALSE(store.persistent());
        EXPECT_TRUE(store.movedAsideTo().empty());  // nothing of the player's is moved
        // Exactly one line, and the sets below must work without a file.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.any("kept in memory")) << log.lines[0];
        EXPECT_EQ(store.getInt(keys::Volume, 1), 1);
        store.setInt(keys::Volume, 0);
        store.setString("t", "x");
        EXPECT_EQ(store.getInt(keys::Volume, 1), 0);
        EXPECT_EQ(store.getString("t"), "x");
    }
    // Only the locked case sets holder. Its transaction is ended before the folder is searched for
    // copies.
    if (holder) {
        // The locked file itself was left alone.
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        for (auto& e : fs::directory_iterator(dir.path()))
            EXPECT_EQ(e.path().filename().string().find(".bad-"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableFile, ::testing::ValuesIn(kUnusable),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteSettingsStore, FailedWriteIsKeptForTheRunAndLaterWritesPersist) {
    TempDir dir;
    Captured log;
    SqliteSettingsStore store(dir.path(), quiet(log, 20));
    store.setInt(keys::Coins, 10);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store.path().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the single writer lock without changing anything. In WAL mode reading
    // goes on, so only the store's commit fails, after its 20 ms wait.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    store.setInt(keys::Coins, 11);  // the writer lock is taken: this set cannot commit
    EXPECT_TRUE(log.any("cannot save \"Coins\""));
    // The file still says 10. The read has to prefer the value that could not be saved.
    EXPECT_EQ(store.getInt(keys::Coins), 11);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    store.setInt(keys::Coins, 12);
    // Opened while the first store is still alive, so 12 must already be committed to the file and
    // not merely held in memory or written on closing.
    SqliteSettingsStore reopened(dir.path(), quiet(log));
    EXPECT_EQ(reopened.getInt(keys::Coins), 12);
}

// Keys and texts containing quotes, SQL, wildcards and parameter marks must be stored and found
// literally. The empty key counts as a key like the others.
TEST(SqliteSettingsStore, KeysAndTextsAreDataNotSql) {
    TempDir dir;
    Captured log;
    const std::vector<std::string> keys = {
        "'; DROP TABLE settings; --",
        "Robert'); DELETE FROM settings;--",
        "a\"b",
        "%",
        "_",
        "a%",
        "ab",
        "key with spaces",
        "?1",
        "",
        "\xe2\x9c\x93",
    };
    {
        SqliteSettingsStore store(dir.path(), quiet(log));
        // Each key gets a number of its own, 100 to 110, so two keys treated as one would show up
        // as a wrong value.
        for (size_t i = 0; i < keys.size(); ++i) store.setInt(keys[i], int32_t(i) + 100);
        store.setString("text", "'); DROP TABLE settings; --");
    }
    SqliteSettingsStore store(dir.path(), quiet(log));
    EXPECT_TRUE(store.movedAsideTo().empty());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store.getInt(keys[i]), int32_t(i) + 100) << keys[i];
    // If the underscore acted as a wildcard, this would find "ab" with 106 or "a%" with 105
    // instead of the default 0.
    EXPECT_EQ(store.getInt("a_"), 0);  // no pattern matching
    EXPECT_EQ(store.getString("text"), "'); DROP TABLE settings; --");
    EXPECT_TRUE(log.lines.empty());
}

TEST(SqliteSettingsStore, HandEditedValuesReadSafely) {
    TempDir dir;
    Captured log;
    std::string path;
    {
        // Opening and closing a store creates the table that the raw inserts below need.
        SqliteSettingsStore store(dir.path(), quiet(log));
        path = store.path();
    }
    // The values are the key, the integer and the text. SQLite columns accept other types, so 2.5
    // stays a real number and the blob stays a blob in columns declared INTEGER and TEXT.
    rawExec(path,
            "INSERT INTO settings VALUES('big', 4294967296, NULL);"
            "INSERT INTO settings VALUES('real', 2.5, NULL);"
            "INSERT INTO settings VALUES('blob', NULL, x'00ff');"
            "INSERT INTO settings VALUES('empty', NULL, NULL);");
    SqliteSettingsStore store(dir.path(), quiet(log));
    // 4294967296 is 2 to the power of 32, so cutting it to 32 bits would give 0. The default -1
    // shows that it is refused instead.
    EXPECT_EQ(store.getInt("big", -1), -1);
    EXPECT_EQ(store.getInt("real", -1), -1);
    EXPECT_EQ(store.getString("blob", "d"), "d");
    EXPECT_EQ(store.getInt("empty", 6), 6);
    EXPECT_EQ(store.getString("empty", "d"), "d");
    // An unusable row is no obstacle to a later set, which replaces it.
    store.setInt("big", 1);
    EXPECT_EQ(store.getInt("big"), 1);
}

}  // namespace
}  // namespace kr
