#pragma once
// Settings stores: SQLite on disk for the game, plain memory for tests.
//
// Typing rule shared by both: a key holds either an integer or a text. An integer read as a
// text gives its decimal digits; a text (or a real number) read as an integer gives that
// integer only when it is exactly one within 32 bits. Anything else reads as the caller's
// default: a damaged value never turns into a number by guesswork.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "core/services.h"
#include "services/log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kr {

// The integer a text spells exactly ("12", " -3 ", "12.0", "1e3"), or nothing.
std::optional<int32_t> exactInt32(const std::string& text);

class MemorySettingsStore : public SettingsStore {
  public:
    using Value = std::variant<int32_t, std::string>;
    int32_t getInt(const std::string& key, int32_t def = 0) override;
    void setInt(const std::string& key, int32_t value) override;
    std::string getString(const std::string& key, const std::string& def = "") override;
    void setString(const std::string& key, const std::string& value) override;

    bool contains(const std::string& key) const { return values_.count(key) != 0; }
    void erase(const std::string& key) { values_.erase(key); }
    size_t size() const { return values_.size(); }
    const std::map<std::string, Value>& values() const { return values_; }

  private:
    std::map<std::string, Value> values_;
};

// One file in the data folder, one row per key. WAL journal, checkpointed as it goes so it
// stays small; each set is its own committed transaction, so a value set before the process
// dies is there at the next launch.
//
// When the file is damaged: a file that is not a settings database is moved aside and the
// store starts fresh; a value that cannot be read is reported in one line, and a copy of the
// file is kept before the first write after it. When the file cannot be written (a read-only
// or full disk) it is opened read-only so the progress shows; new values wait in memory and are
// written by the first set that finds the file writable again. A file that cannot be opened at
// all, or is locked, leaves the store working in memory.
class SqliteSettingsStore : public SettingsStore {
  public:
    enum class Sync { Normal, Full };
    struct Options {
        std::string fileName = "settings.db";
        // NORMAL in WAL survives a killed process; FULL also survives power loss, ~7x slower.
        Sync sync = Sync::Normal;
        int busyTimeoutMs = 2000;
        // Reads the file and never changes it (nothing is created; every set stays in memory).
        bool readOnly = false;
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
    bool takeCannotSaveNotice() override;
    void reportDamaged(const std::string& key, const std::string& what) override;

    // Writes the values waiting in memory; true when none waits any more.
    bool saveWaiting();

    // False when nothing is read from a file (the store works in memory).
    bool persistent() const { return db_ != nullptr; }
    // True when the file is open only for reading.
    bool readOnly() const { return db_ != nullptr && readOnly_; }
    // Values set this run that the file does not hold yet.
    size_t waiting() const { return memory_.size(); }
    const std::string& path() const { return path_; }
    // Where a damaged file was moved at open; empty if none was.
    const std::string& movedAsideTo() const { return movedAside_; }
    // The copy kept before unreadable values were overwritten; empty if none was needed.
    const std::string& keptCopy() const { return keptCopy_; }

  private:
    enum class OpenResult { Ok, BadFile, CannotWrite, Unavailable };
    // ReadOnly reads the journal too when there is one; Immutable reads the file alone.
    enum class Mode { ReadWrite, ReadOnly, Immutable };
    void open();
    OpenResult tryOpen(Mode mode, std::string* reason);
    OpenResult checkSchema(Mode mode, std::string* reason);
    OpenResult classify(int code) const;
    bool openForReading(std::string* reason);
    bool moveAside(std::string* reason);
    bool reopenWritable();
    bool keepCopy(std::string* reason);
    bool fixColumnTypes(std::string* reason);
    bool writeWaiting(std::string* reason);
    void unreadable(const std::string& key, const std::string& what);
    void cannotSave(const std::string& line);
    void closeDb();
    void say(const std::string& line) const;

    Options options_;
    std::string dataDir_;
    std::string path_;
    std::string movedAside_;
    std::string keptCopy_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* setInt_ = nullptr;
    sqlite3_stmt* setText_ = nullptr;
    bool readOnly_ = false;
    // The file could not be used and never will this run (locked, a folder in its place).
    bool memoryOnly_ = false;
    // The table declares other column types than ours: rebuilt before the first write.
    bool wrongTypes_ = false;
    // Something unreadable was seen: a copy of the file goes first, before any write.
    bool copyFirst_ = false;
    // Writing fails right now; the player is told once per run.
    bool failing_ = false;
    bool noticeDue_ = false, noticeGiven_ = false;
    std::set<std::string> reported_;
    // Values set this run that the file does not hold yet, read before the file.
    MemorySettingsStore memory_;
};

}  // namespace kr
