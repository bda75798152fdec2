// The real level scene over the real settings file when that file is damaged, full or
// read-only: what the player sees, what a win stores, and what is kept.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/level/level_fixture.h"
#include "tests/services/temp_dir.h"
#include "tests/services/tiny_disk.h"

namespace kr::test {
namespace {

namespace fs = std::filesystem;

void rawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// quote() of the stored Level column pair, "int_value|text_value", as SQLite keeps it.
std::string rawLevel(const std::string& path) {
    sqlite3* db = nullptr;
    std::string out = "<no row>";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT quote(int_value) || '|' || quote(text_value) FROM settings "
                               "WHERE key = 'Level'",
                               -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

std::string declaredType(const std::string& path, const std::string& column) {
    sqlite3* db = nullptr;
    std::string out;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    std::string sql =
        "SELECT type FROM pragma_table_info('settings') WHERE name = '" + column + "'";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// The level scene as the game runs it, on a settings file in `data`.
struct SavedProgress : LevelFixture {
    std::unique_ptr<SqliteSettingsStore> file;
    std::vector<std::string> lines;

    void launch(const std::string& data) {
        engine.reset();
        file.reset();
        SqliteSettingsStore::Options o;
        o.log = [this](const std::string& l) { lines.push_back(l); };
        file = std::make_unique<SqliteSettingsStore>(data, o);
        Services s;
        s.settings = file.get();
        s.analytics = &analytics;
        s.haptics = &haptics;
        s.random = &random;
        engine = std::make_unique<Engine>(s);
        registerScenes(*engine);
        engine->openScene(kLevelScene);
        frame();
    }
    // Plays the loaded level and wins it.
    void win() {
        click("PlayButton");
        for (size_t i = gm().allEnemies().size(); i > 0; --i) gm().EnemyKilled();
        ASSERT_TRUE(gm().playerHasWon());
    }
    std::string popup() {
        SceneObject* n = gm().Notification;
        if (!n || !n->activeInHierarchy()) return "";
        auto* label = n->child(0) ? n->child(0)->getComponent<UILabel>() : nullptr;
        return label ? label->text : "";
    }
    // A profile with consent given, 40 coins and the given SQL applied to its file.
    static void seed(const std::string& data, const std::string& sql) {
        {
            SqliteSettingsStore s(data);
            s.setInt(keys::NeedToShowGDPR, 1);
            s.setInt(keys::Coins, 40);
        }
        if (!sql.empty()) rawExec(data + "/settings.db", sql);
    }
};

struct Damage {
    std::string name;
    std::string sql;     // applied to a profile at 40 coins
    std::string label;   // the level the player sees
    int32_t afterWin;    // "Level" once that level is won
    bool copyKept;       // a copy of the file is kept before the win is written
    std::string inCopy;  // the damaged value as the copy holds it
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// Our table rebuilt by hand with another declared type for the integer column.
std::string retyped(const std::string& type, const std::string& level) {
    return "DROP TABLE settings; CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, int_value " +
           type +
           ", text_value TEXT) WITHOUT ROWID; INSERT INTO settings VALUES('NeedToShowGDPR', 1, "
           "NULL), ('Coins', 40, NULL), ('Level', " +
           level + ", NULL)";
}

std::string level(const std::string& intValue, const std::string& textValue) {
    return "INSERT INTO settings VALUES('Level', " + intValue + ", " + textValue + ")";
}

const std::vector<Damage> kDamage = {
    {"TextInTheTextColumn", level("NULL", "'12'"), "Level 12", 13, false, ""},
    {"TextWithSpaces", level("NULL", "' 12 '"), "Level 12", 13, false, ""},
    {"RealInAnUntypedColumn", retyped("", "12.0"), "Level 12", 13, true, "12.0|NULL"},
    {"TextInAColumnDeclaredText", retyped("TEXT", "12"), "Level 12", 13, true, "'12'|NULL"},
    {"Words", level("NULL", "'twelve'"), "Demo Level", 1, true, "NULL|'twelve'"},
    {"Fraction", retyped("", "12.5"), "Demo Level", 1, true, "12.5|NULL"},
    {"Outside32Bits", level("4294967308", "NULL"), "Demo Level", 1, true, "4294967308|NULL"},
    {"Binary", level("x'0c'", "NULL"), "Demo Level", 1, true, "X'0C'|NULL"},
    {"NoValue", level("NULL", "NULL"), "Demo Level", 1, true, "NULL|NULL"},
    {"Negative", level("-5", "NULL"), "Demo Level", 1, true, "-5|NULL"},
    {"Smallest", level("-2147483648", "NULL"), "Demo Level", 1, true, "-2147483648|NULL"},
    {"AboveTheCommandLineRange", level("2147483647", "NULL"), "Level 2147483647", 2147483647, false,
     ""},
};

class DamagedLevel : public SavedProgress, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedLevel, PlaysWhatCanBeReadAndKeepsACopyOfWhatCannot) {
    const Damage& d = GetParam();
    TempDir dir;
    std::string data = dir.path() + "/kickrun", path = data + "/settings.db";
    seed(data, d.sql);
    std::string before = rawLevel(path);

    launch(data);
    EXPECT_EQ(text(gm().LeveGameUI), d.label);
    EXPECT_EQ(popup(), "");  // nothing to tell: the file can be written
    EXPECT_EQ(rawLevel(path), before) << "nothing is written before the first set";
    win();
    const int kills = int(gm().allEnemies().size());
    EXPECT_EQ(file->getInt(keys::Level), d.afterWin);
    EXPECT_EQ(file->keptCopy().empty(), !d.copyKept);
    if (d.copyKept) {
        EXPECT_EQ(rawLevel(file->keptCopy()), d.inCopy);
        EXPECT_FALSE(lines.empty());
        EXPECT_LE(lines.size(), 4u);  // the table, the value, the copy, the rebuilt table
    } else {
        EXPECT_TRUE(lines.empty()) << lines.front();
    }

    launch(data);  // the next launch: the won level, as an integer in our own table
    lines.clear();
    EXPECT_EQ(rawLevel(path), std::to_string(d.afterWin) + "|NULL");
    EXPECT_EQ(declaredType(path, "int_value"), "INTEGER");
    EXPECT_EQ(file->getInt(keys::Coins), 40 + kills);  // the rest of the progress is kept
    EXPECT_EQ(file->getInt(keys::Level), d.afterWin);
    EXPECT_TRUE(lines.empty()) << lines.front();
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamagedLevel, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// A full or read-only disk: the stored level plays, the player is told once that progress
// cannot be saved, and the win is written by the first write after the disk recovered.
TEST_F(SavedProgress, AFullOrReadOnlyDiskPlaysTheStoredLevelAndSavesTheWinLater) {
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        TinyDisk disk;
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        std::string data = disk.path() + "/kickrun";
        seed(data, "INSERT INTO settings VALUES('Level', 7, NULL)");
        if (full)
            disk.fill();
        else
            ASSERT_TRUE(disk.readOnly(true));
        launch(data);
        EXPECT_EQ(text(gm().LeveGameUI), "Level 7");
        win();
        EXPECT_EQ(file->getInt(keys::Level), 8);
        frame();
        EXPECT_EQ(popup(), "Cannot save progress now");
        gm().Notification->setActive(false);
        run(1);
        EXPECT_EQ(popup(), "") << "told once, not on every frame";

        if (full)
            disk.free();
        else
            ASSERT_TRUE(disk.readOnly(false));
        engine->openScene(kLevelScene);  // the next level, in the same run
        EXPECT_EQ(text(gm().LeveGameUI), "Level 8");
        click("PlayButton");  // its start writes, and the waiting win goes with it
        EXPECT_EQ(file->waiting(), 0u);
        EXPECT_EQ(SqliteSettingsStore(data).getInt(keys::Level), 8);
        engine.reset();
        file.reset();
    }
}

}  // namespace
}  // namespace kr::test
