// The settings store when its disk is full or read-only (a tiny tmpfs of its own), and its
// journal over many writes: progress stays readable, nothing written is lost or torn.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings_keys.h"
#include "services/settings_store.h"
#include "tests/services/temp_dir.h"
#include "tests/services/tiny_disk.h"

namespace kr {
namespace {

namespace fs = std::filesystem;

struct Lines {
    std::vector<std::string> all;
    SqliteSettingsStore::Options options() {
        SqliteSettingsStore::Options o;
        o.log = [this](const std::string& l) { all.push_back(l); };
        o.busyTimeoutMs = 50;
        return o;
    }
    bool any(const std::string& part) const {
        for (auto& l : all)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

int32_t storedLevel(const std::string& data) {
    return SqliteSettingsStore(data).getInt(keys::Level, -1);
}

// The player's store at level 7 with 30 coins, on a tiny disk.
struct StoreOnTinyDisk : ::testing::Test {
    test::TinyDisk disk;
    std::string data = disk.path() + "/kickrun";
    void SetUp() override {
        if (!disk.mounted()) GTEST_SKIP() << disk.why();
        SqliteSettingsStore store(data);
        store.setInt(keys::Level, 7);
        store.setInt(keys::Coins, 30);
    }
};

TEST_F(StoreOnTinyDisk, AFullDiskShowsTheProgressAndSavesTheWinOnceThereIsRoom) {
    disk.fill();
    Lines log;
    {
        SqliteSettingsStore store(data, log.options());
        ASSERT_TRUE(store.persistent()) << (log.all.empty() ? "" : log.all.front());
        EXPECT_EQ(store.getInt(keys::Level), 7);  // not the demo level
        EXPECT_EQ(store.getInt(keys::Coins), 30);
        store.setInt(keys::Coins, 31);
        store.setInt(keys::Level, 8);  // the win
        EXPECT_EQ(store.getInt(keys::Level), 8);
        EXPECT_EQ(store.waiting(), 2u);
        EXPECT_TRUE(store.takeCannotSaveNotice());
        EXPECT_FALSE(store.takeCannotSaveNotice());  // the player is told once
        EXPECT_EQ(log.all.size(), 1u) << "one line, not one per set";

        disk.free();
        store.setInt(keys::LevelCount, 1);  // the next set finds room: everything goes
        EXPECT_EQ(store.waiting(), 0u);
        EXPECT_TRUE(log.any("saved again"));
        EXPECT_FALSE(store.takeCannotSaveNotice());
    }
    SqliteSettingsStore again(data);
    EXPECT_EQ(again.getInt(keys::Level), 8);
    EXPECT_EQ(again.getInt(keys::Coins), 31);
    EXPECT_EQ(again.getInt(keys::LevelCount), 1);
}

TEST_F(StoreOnTinyDisk, ValuesStillWaitingAtExitAreSaidLostAndTheFileKeepsItsOwn) {
    disk.fill();
    Lines log;
    {
        SqliteSettingsStore store(data, log.options());
        store.setInt(keys::Level, 8);
    }
    EXPECT_TRUE(log.any("could not be saved before exit"));
    disk.free();
    EXPECT_EQ(storedLevel(data), 7);
}

TEST_F(StoreOnTinyDisk, AReadOnlyDiskShowsTheProgressAndSavesOnceItIsWritable) {
    ASSERT_TRUE(disk.readOnly(true));
    Lines log;
    {
        SqliteSettingsStore store(data, log.options());
        ASSERT_TRUE(store.persistent());
        EXPECT_TRUE(store.readOnly());
        EXPECT_EQ(store.getInt(keys::Level), 7);
        EXPECT_TRUE(store.takeCannotSaveNotice());
        EXPECT_TRUE(log.any("cannot be written")) << log.all.front();
        store.setInt(keys::Level, 8);
        EXPECT_EQ(store.getInt(keys::Level), 8);
        EXPECT_EQ(store.getInt(keys::Coins), 30);  // still read from the file
        EXPECT_EQ(store.waiting(), 1u);

        ASSERT_TRUE(disk.readOnly(false));
        store.setInt(keys::Coins, 31);
        EXPECT_FALSE(store.readOnly());
        EXPECT_EQ(store.waiting(), 0u);
    }
    SqliteSettingsStore again(data);
    EXPECT_EQ(again.getInt(keys::Level), 8);
    EXPECT_EQ(again.getInt(keys::Coins), 31);
}

// A run killed right after a win leaves the value in the journal; the disk then turns
// read-only. The journal is still read: the win shows.
TEST_F(StoreOnTinyDisk, AReadOnlyDiskStillReadsAKilledRunsJournal) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* store = new SqliteSettingsStore(data);
        store->setInt(keys::Level, 9);
        kill(getpid(), SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(data + "/settings.db-wal"));
    ASSERT_TRUE(disk.readOnly(true));
    Lines log;
    SqliteSettingsStore store(data, log.options());
    EXPECT_TRUE(store.readOnly());
    EXPECT_EQ(store.getInt(keys::Level), 9);
}

TEST_F(StoreOnTinyDisk, AFreshInstallOnAReadOnlyDiskPlaysFromMemory) {
    ASSERT_TRUE(disk.readOnly(true));
    Lines log;
    SqliteSettingsStore store(disk.path() + "/other", log.options());
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.getInt(keys::Level), 0);
    store.setInt(keys::Level, 1);
    EXPECT_EQ(store.getInt(keys::Level), 1);
    EXPECT_TRUE(store.takeCannotSaveNotice());
    EXPECT_EQ(log.all.size(), 1u);
}

// The journal is folded back into the file as it goes: it stays small over many writes (some
// 30 checkpoints here), and none is left beside the file after a clean exit.
TEST(SqliteSettingsStoreJournal, StaysSmallOverManyWritesAndGoesAtExit) {
    test::TempDir dir;
    uintmax_t largest = 0;
    {
        SqliteSettingsStore store(dir.path());
        for (int i = 0; i < 1000; ++i) {
            store.setInt(keys::LevelCount, i);
            store.setInt("k" + std::to_string(i % 6), i);
            std::error_code ec;
            uintmax_t size = fs::file_size(dir.file("settings.db-wal"), ec);
            if (!ec && size > largest) largest = size;
        }
        EXPECT_EQ(store.getInt(keys::LevelCount), 999);
    }
    EXPECT_LT(largest, 300u * 1024) << "journal grew to " << largest << " bytes";
    std::error_code ec;
    EXPECT_EQ(fs::exists(dir.file("settings.db-wal"), ec)
                  ? fs::file_size(dir.file("settings.db-wal"))
                  : 0u,
              0u);
    EXPECT_EQ(SqliteSettingsStore(dir.path()).getInt(keys::LevelCount), 999);
}

}  // namespace
}  // namespace kr
