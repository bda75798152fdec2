#include "services/settings_store.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

namespace kr {

namespace fs = std::filesystem;

// --- memory ---

int32_t MemorySettingsStore::getInt(const std::string& key, int32_t def) {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int32_t* v = std::get_if<int32_t>(&it->second);
    return v ? *v : def;
}

void MemorySettingsStore::setInt(const std::string& key, int32_t value) { values_[key] = value; }

std::string MemorySettingsStore::getString(const std::string& key, const std::string& def) {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : def;
}

void MemorySettingsStore::setString(const std::string& key, const std::string& value) {
    values_[key] = value;
}

// --- SQLite ---

namespace {

// "KRST" in the header marks the file as ours, so another program's database is recognised.
constexpr int kApplicationId = 0x4B525354;
constexpr int kSchemaVersion = 1;

constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS settings ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " int_value INTEGER,"
    " text_value TEXT"
    ") WITHOUT ROWID";

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

}  // namespace

SqliteSettingsStore::SqliteSettingsStore(const std::string& dataDir)
    : SqliteSettingsStore(dataDir, Options{}) {}

SqliteSettingsStore::SqliteSettingsStore(const std::string& dataDir, Options options)
    : options_(std::move(options)) {
    open(dataDir);
}

SqliteSettingsStore::~SqliteSettingsStore() { closeDb(); }

void SqliteSettingsStore::say(const std::string& line) const {
    logLine(options_.log, "settings", line);
}

void SqliteSettingsStore::open(const std::string& dataDir) {
    path_ = (fs::path(dataDir) / options_.fileName).string();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        say("cannot create the data folder " + dataDir + ": " + ec.message() +
            "; settings are kept in memory for this run only");
        return;
    }
    std::string reason;
    OpenResult r = tryOpen(&reason);
    if (r == OpenResult::BadFile) {
        closeDb();
        std::string moveReason;
        if (!moveAside(&moveReason)) {
            say("settings file " + path_ + " is damaged (" + reason + ") and could not be moved " +
                "aside (" + moveReason + "); settings are kept in memory for this run only");
            return;
        }
        say("settings file " + path_ + " is not a usable settings database (" + reason +
            "); moved it to " + movedAside_ + " and starting with default settings");
        r = tryOpen(&reason);
    }
    if (r != OpenResult::Ok) {
        closeDb();
        say("cannot use settings file " + path_ + " (" + reason +
            "); settings are kept in memory for this run only");
    }
}

SqliteSettingsStore::OpenResult SqliteSettingsStore::classify(int code) const {
    int primary = code & 0xff;
    return (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) ? OpenResult::BadFile
                                                                   : OpenResult::Unavailable;
}

SqliteSettingsStore::OpenResult SqliteSettingsStore::tryOpen(std::string* reason) {
    // Recognise a foreign file before SQLite opens it: SQLite could otherwise replay or drop
    // a journal left beside it, changing what we keep for the player.
    if (std::FILE* f = std::fopen(path_.c_str(), "rb")) {
        char header[16] = {};
        size_t n = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        if (n > 0 && (n < sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)) {
            *reason = "file is not a database";
            return OpenResult::BadFile;
        }
    }
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        *reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        return OpenResult::Unavailable;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, options_.busyTimeoutMs);

    // The first statement reads the header: a foreign or damaged file shows up here.
    OpenResult schema = checkSchema(reason);
    if (schema != OpenResult::Ok) return schema;

    char* err = nullptr;
    rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, &err);
    if (rc == SQLITE_OK) {
        const char* sync =
            options_.sync == Sync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
        rc = sqlite3_exec(db_, sync, nullptr, nullptr, &err);
    }
    if (rc != SQLITE_OK) {
        *reason = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return classify(rc);
    }

    const char* getSql = "SELECT int_value, text_value FROM settings WHERE key = ?1";
    const char* setIntSql =
        "INSERT INTO settings(key, int_value, text_value) VALUES(?1, ?2, NULL) "
        "ON CONFLICT(key) DO UPDATE SET int_value = excluded.int_value, text_value = NULL";
    const char* setTextSql =
        "INSERT INTO settings(key, int_value, text_value) VALUES(?1, NULL, ?2) "
        "ON CONFLICT(key) DO UPDATE SET int_value = NULL, text_value = excluded.text_value";
    for (auto [sql, stmt] : {std::pair{getSql, &get_}, std::pair{setIntSql, &setInt_},
                             std::pair{setTextSql, &setText_}}) {
        rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK) {
            *reason = sqlite3_errmsg(db_);
            return classify(rc);
        }
    }
    return OpenResult::Ok;
}

SqliteSettingsStore::OpenResult SqliteSettingsStore::checkSchema(std::string* reason) {
    auto fail = [&](int rc) {
        *reason = sqlite3_errmsg(db_);
        return classify(rc);
    };
    auto pragmaInt = [&](const char* sql, int* out) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                *out = sqlite3_column_int(s, 0);
                rc = SQLITE_OK;
            }
        }
        sqlite3_finalize(s);
        return rc;
    };

    int objects = 0, appId = 0, version = 0;
    int rc = pragmaInt("SELECT count(*) FROM sqlite_schema", &objects);
    if (rc == SQLITE_OK) rc = pragmaInt("PRAGMA application_id", &appId);
    if (rc == SQLITE_OK) rc = pragmaInt("PRAGMA user_version", &version);
    if (rc != SQLITE_OK) return fail(rc);

    if (objects == 0 && appId == 0) {
        // IF NOT EXISTS: another copy of the game may have just created it.
        std::string sql = std::string("BEGIN IMMEDIATE; ") + kCreateSql +
                          "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                          "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
        char* err = nullptr;
        rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            *reason = err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return classify(rc);
        }
        return OpenResult::Ok;
    }
    if (appId != kApplicationId) {
        *reason = "it belongs to another program";
        return OpenResult::BadFile;
    }
    if (version != kSchemaVersion) {
        *reason = "unknown schema version " + std::to_string(version);
        return OpenResult::BadFile;
    }

    // The columns must be exactly ours, in order, with the key as primary key.
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db_, "SELECT name, pk FROM pragma_table_info('settings') ORDER BY cid",
                            -1, &s, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    const char* expected[] = {"key", "int_value", "text_value"};
    int n = 0;
    bool match = true;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(s, 0);
        int pk = sqlite3_column_int(s, 1);
        if (n >= 3 || !name || std::string(reinterpret_cast<const char*>(name)) != expected[n] ||
            (pk != 0) != (n == 0))
            match = false;
        ++n;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return fail(rc);
    if (!match || n != 3) {
        *reason = "unexpected table layout";
        return OpenResult::BadFile;
    }

    // Damage inside the pages only shows when they are read; the file is small, so check it.
    s = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &s, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(s);
    std::string verdict;
    if (rc == SQLITE_ROW && sqlite3_column_text(s, 0))
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW) return fail(rc);
    if (verdict != "ok") {
        *reason = "integrity check failed: " + verdict;
        return OpenResult::BadFile;
    }
    return OpenResult::Ok;
}

bool SqliteSettingsStore::moveAside(std::string* reason) {
    std::string base = path_ + ".bad-" + utcStamp();
    std::string target = base;
    std::error_code ec;
    for (int i = 2; fs::exists(target, ec) && i < 1000; ++i)
        target = base + "-" + std::to_string(i);
    fs::rename(path_, target, ec);
    if (ec) {
        *reason = ec.message();
        return false;
    }
    // A journal left beside the old file would be replayed into the fresh one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code sideEc;
        if (fs::exists(path_ + suffix, sideEc)) fs::rename(path_ + suffix, target + suffix, sideEc);
        if (sideEc) fs::remove(path_ + suffix, sideEc);
    }
    movedAside_ = target;
    return true;
}

void SqliteSettingsStore::closeDb() {
    for (sqlite3_stmt** s : {&get_, &setInt_, &setText_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

int32_t SqliteSettingsStore::getInt(const std::string& key, int32_t def) {
    if (!db_ || memory_.contains(key)) return memory_.getInt(key, def);
    sqlite3_bind_text(get_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int32_t result = def;
    int rc = sqlite3_step(get_);
    if (rc == SQLITE_ROW && sqlite3_column_type(get_, 0) == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(get_, 0);
        // A hand-edited value outside 32 bits is not a value the game ever wrote.
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            result = int32_t(v);
    } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        say("cannot read \"" + key + "\": " + sqlite3_errmsg(db_) + "; using the default");
    }
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return result;
}

std::string SqliteSettingsStore::getString(const std::string& key, const std::string& def) {
    if (!db_ || memory_.contains(key)) return memory_.getString(key, def);
    sqlite3_bind_text(get_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    std::string result = def;
    int rc = sqlite3_step(get_);
    if (rc == SQLITE_ROW && sqlite3_column_type(get_, 1) == SQLITE_TEXT) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(get_, 1));
        result.assign(text, size_t(sqlite3_column_bytes(get_, 1)));
    } else if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        say("cannot read \"" + key + "\": " + sqlite3_errmsg(db_) + "; using the default");
    }
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return result;
}

bool SqliteSettingsStore::upsert(sqlite3_stmt* stmt, const std::string& key) {
    sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(stmt);
    bool ok = rc == SQLITE_DONE;
    if (!ok)
        say("cannot save \"" + key + "\": " + sqlite3_errmsg(db_) +
            "; the value is kept for this run only");
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

void SqliteSettingsStore::setInt(const std::string& key, int32_t value) {
    if (db_) {
        sqlite3_bind_int(setInt_, 2, value);
        if (upsert(setInt_, key)) {
            memory_.erase(key);
            return;
        }
    }
    memory_.setInt(key, value);
}

void SqliteSettingsStore::setString(const std::string& key, const std::string& value) {
    if (db_) {
        sqlite3_bind_text(setText_, 2, value.data(), int(value.size()), SQLITE_STATIC);
        if (upsert(setText_, key)) {
            memory_.erase(key);
            return;
        }
    }
    memory_.setString(key, value);
}

}  // namespace kr
