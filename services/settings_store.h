#pragma once
// Settings stores: SQLite on disk for the game, plain memory for tests.
//
// Typing rule shared by both: a key holds either an integer or a text. Reading it as the other
// type gives the caller's default (a damaged or hand-edited value never turns into a number
// by guesswork); setting it with the other type replaces the value and its type.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "core/services.h"
#include "services/log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kr {

class MemorySettingsStore : public SettingsStore {
  public:
    int32_t getInt(const std::string& key, int32_t def = 0) override;
    void setInt(const std::string& key, int32_t value) override;
    std::string getString(const std::string& key, const std::string& def = "") override;
    void setString(const std::string& key, const std::string& value) override;

    bool contains(const std::string& key) const { return values_.count(key) != 0; }
    void erase(const std::string& key) { values_.erase(key); }
    size_t size() const { return values_.size(); }

  private:
    std::map<std::string, std::variant<int32_t, std::string>> values_;
};

// Reads another store and keeps every write in memory: a run that must look at the player's
// saved data without changing it (a screenshot of a chosen level).
class OverlaySettingsStore : public SettingsStore {
  public:
    explicit OverlaySettingsStore(SettingsStore& base) : base_(base) {}
    int32_t getInt(const std::string& key, int32_t def = 0) override {
        return written_.contains(key) ? written_.getInt(key, def) : base_.getInt(key, def);
    }
    void setInt(const std::string& key, int32_t value) override { written_.setInt(key, value); }
    std::string getString(const std::string& key, const std::string& def = "") override {
        return written_.contains(key) ? written_.getString(key, def) : base_.getString(key, def);
    }
    void setString(const std::string& key, const std::string& value) override {
        written_.setString(key, value);
    }

  private:
    SettingsStore& base_;
    MemorySettingsStore written_;
};

// One file in the data folder, one row per key. WAL journal; each set is its own committed
// transaction, so a value set before the process dies is there at the next launch.
// A file that is not a settings database is moved aside and the store starts fresh; a file
// that cannot be opened or is locked leaves the store working in memory for this run.
class SqliteSettingsStore : public SettingsStore {
  public:
    enum class Sync { Normal, Full };
    struct Options {
        std::string fileName = "settings.db";
        // NORMAL in WAL survives a killed process; FULL also survives power loss, ~7x slower.
        Sync sync = Sync::Normal;
        int busyTimeoutMs = 2000;
        LogFn log;  // null: stderr
    };

    explicit SqliteSettingsStore(const std::string& dataDir);
    SqliteSettingsStore(const std::string& dataDir, Options options);
    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    int32_t getInt(const std::string& key, int32_t def = 0) override;
    void setInt(const std::string& key, int32_t value) override;
    std::string getString(const std::string& key, const std::string& def = "") override;
    void setString(const std::string& key, const std::string& value) override;

    // False when the store fell back to memory (nothing survives this run).
    bool persistent() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }
    // Where a damaged file was moved at open; empty if none was.
    const std::string& movedAsideTo() const { return movedAside_; }

  private:
    enum class OpenResult { Ok, BadFile, Unavailable };
    void open(const std::string& dataDir);
    OpenResult tryOpen(std::string* reason);
    OpenResult checkSchema(std::string* reason);
    OpenResult classify(int code) const;
    bool moveAside(std::string* reason);
    void closeDb();
    bool upsert(sqlite3_stmt* stmt, const std::string& key);
    void say(const std::string& line) const;

    Options options_;
    std::string path_;
    std::string movedAside_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* setInt_ = nullptr;
    sqlite3_stmt* setText_ = nullptr;
    // Used for everything when there is no file, and for values whose write failed, so the
    // running game still sees what it set.
    MemorySettingsStore memory_;
};

}  // namespace kr
