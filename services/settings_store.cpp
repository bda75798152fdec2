/*
 * Keeps settings as key and value pairs, in memory alone or in an SQLite file with a memory store
 * as the waiting room for writes. A set enters the waiting store and then tries to save all that
 * waits; a get asks the waiting store before the file, so new values are seen even while the file
 * cannot be written. Opening sorts failures into a bad file, which is moved aside, an unwritable
 * one, which is tried again at later saves, and an unavailable one, which ends saving for the run.
 * Unreadable values and wrong column types cause a copy to be kept before the next write.
 */
#include "services/settings_store.h"

#include <sqlite3.h>
#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

namespace kr {

namespace fs = std::filesystem;

// Accepts text that stands for exactly one int32_t, with blanks around it ignored. "12", " +12 ",
// "12.0" and "1.2e1" all give 12; "12.5", "12x" and 2147483648 give nothing, so the caller can
// tell a bad value from a real 0.
std::optional<int32_t> exactInt32(const std::string& text) {
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::nullopt;
    size_t e = text.find_last_not_of(" \t\r\n") + 1;
    const char* first = text.data() + b;
    const char* last = text.data() + e;
    // from_chars takes no leading '+', so it is skipped here. "+-5" keeps its plus and therefore
    // fails below instead of reading as -5.
    if (*first == '+' && last - first > 1 && first[1] != '-') ++first;
    int64_t i = 0;
    auto ri = std::from_chars(first, last, i);
    if (ri.ec == std::errc() && ri.ptr == last) {
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return int32_t(i);
    }
    // Reached when the text is not a plain integer or overflows int64_t. The range test has to
    // come before the cast, since casting a double outside int32_t is undefined.
    double d = 0;
    auto rd = std::from_chars(first, last, d);
    if (rd.ec != std::errc() || rd.ptr != last || !std::isfinite(d) || d != std::trunc(d) ||
        d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(d);
}

// --- memory ---

int32_t MemorySettingsStore::getInt(const std::string& key, int32_t def) {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const int32_t* v = std::get_if<int32_t>(&it->second)) return *v;
    // Text that is not an exact number gives the default and is left stored as it is.
    return exactInt32(std::get<std::string>(it->second)).value_or(def);
}

void MemorySettingsStore::setInt(const std::string& key, int32_t value) { values_[key] = value; }

std::string MemorySettingsStore::getString(const std::string& key, const std::string& def) {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return std::to_string(std::get<int32_t>(it->second));
}

// Replaces whatever the key held, a number included, so a key has one value and its type is that
// of the last set.
void MemorySettingsStore::setString(const std::string& key, const std::string& value) {
    values_[key] = value;
}

// --- SQLite ---

namespace {

// "KRST" in the header marks the file as ours, so another program's database is recognised.
constexpr int kApplicationId = 0x4B525354;
// checkSchema treats a file with another number as bad, and open() then moves it aside and starts
// with defaults. Raising this number therefore needs an upgrade step there to carry existing
// settings over.
constexpr int kSchemaVersion = 1;

// Starts inside the parenthesis that the caller's CREATE TABLE opens, and closes it. Shared by the
// first creation and the rebuild so that both give the same table. A row uses one of the two value
// columns and leaves the other NULL.
constexpr const char* kColumns =
    " key TEXT PRIMARY KEY NOT NULL,"
    " int_value INTEGER,"
    " text_value TEXT"
    ") WITHOUT ROWID";

// Contains no colons or blanks, so it can be part of a file name. It has one-second resolution,
// which is why callers pass the result through freshName.
std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// `base`, or base-2, base-3, ... whichever does not exist yet.
std::string freshName(const std::string& base) {
    std::string target = base;
    std::error_code ec;
    // The count ends at base-999, so the search cannot run forever.
    for (int i = 2; fs::exists(target, ec) && i < 1000; ++i)
        target = base + "-" + std::to_string(i);
    return target;
}

// A file name as an SQLite URI path.
std::string uriPath(const std::string& path) {
    // '?' and '#' would end the path part of the URI, and a bare '%' would start an escape. "my
    // saves?" becomes "my%20saves%3F". Bytes are read as unsigned so that UTF-8 bytes above 0x7F
    // pass through unchanged instead of looking like control characters.
    std::string out;
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// One column of a row as read.
struct Cell {
    int type = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double d = 0;
    std::string text;
};

// The type is read before any value, because SQLite's column getters may convert the value and
// leave the type undefined. The text length comes from SQLite, not from a terminator, so text with
// a zero byte inside is kept whole.
Cell cellOf(sqlite3_stmt* s, int col) {
    Cell c;
    c.type = sqlite3_column_type(s, col);
    if (c.type == SQLITE_INTEGER) c.i = sqlite3_column_int64(s, col);
    if (c.type == SQLITE_FLOAT) c.d = sqlite3_column_double(s, col);
    if (c.type == SQLITE_TEXT)
        c.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                      size_t(sqlite3_column_bytes(s, col)));
    return c;
}

// What a damaged value looks like, for the one line that reports it.
std::string describe(const Cell& c) {
    switch (c.type) {
        case SQLITE_INTEGER:
            return "the number " + std::to_string(c.i);
        case SQLITE_FLOAT: {
            char buf[40];
            // 17 significant digits tell any two doubles apart, so the report shows the number
            // really stored.
            std::snprintf(buf, sizeof buf, "%.17g", c.d);
            return std::string("the number ") + buf;
        }
        case SQLITE_TEXT: {
            // Cut to 40 bytes and cleared of control characters, so a long or multi-line value
            // still gives one short log line.
            std::string t = c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text;
            for (char& ch : t)
                if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
            return "the text '" + t + "'";
        }
        case SQLITE_BLOB:
            return "binary data";
        default:
            return "no value";
    }
}

// Works on the type actually stored, since SQLite lets a column hold other types than it declares.
// A stored 12.0 or '12' counts as 12, while 12.5, 3000000000, binary data and NULL give nothing.
std::optional<int32_t> intOf(const Cell& c) {
    switch (c.type) {
        case SQLITE_INTEGER:
            if (c.i >= std::numeric_limits<int32_t>::min() &&
                c.i <= std::numeric_limits<int32_t>::max())
                return int32_t(c.i);
            return std::nullopt;
        case SQLITE_FLOAT:
            if (std::isfinite(c.d) && c.d == std::trunc(c.d) &&
                c.d >= std::numeric_limits<int32_t>::min() &&
                c.d <= std::numeric_limits<int32_t>::max())
                return int32_t(c.d);
            return std::nullopt;
        case SQLITE_TEXT:
            return exactInt32(c.text);
        default:
            return std::nullopt;
    }
}

}  // namespace

SqliteSettingsStore::SqliteSettingsStore(const std::string& dataDir)
    : SqliteSettingsStore(dataDir, Options{}) {}

SqliteSettingsStore::SqliteSettingsStore(const std::string& dataDir, Options options)
    : options_(std::move(options)), dataDir_(dataDir) {
    open();
}

SqliteSettingsStore::~SqliteSettingsStore() {
    // The last chance to save what still waits. Saving is not attempted for a store opened for
    // reading or one limited to memory, where values are expected to end with the run.
    if (waiting() > 0 && !options_.readOnly && !memoryOnly_ && !saveWaiting())
        say(std::to_string(waiting()) + " settings of this run could not be saved before exit");
    // Fold the journal into the file, so it does not wait beside it.
    if (db_ && !readOnly_)
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    closeDb();
}

void SqliteSettingsStore::say(const std::string& line) const {
    logLine(options_.log, "settings", line);
}

// Logs the first failure of a series and stays quiet until saveWaiting succeeds and clears
// `failing_`; otherwise each set during a full disk would add a line. It also makes the notice for
// takeCannotSaveNotice due.
void SqliteSettingsStore::cannotSave(const std::string& line) {
    if (!failing_) say(line);
    failing_ = true;
    noticeDue_ = true;
}

// Returns true at most once in the life of the store, however many times saving fails, so a caller
// may poll it.
bool SqliteSettingsStore::takeCannotSaveNotice() {
    if (!noticeDue_ || noticeGiven_) return false;
    noticeGiven_ = true;
    return true;
}

// Tries the file for writing and settles on one of four states: writable, readable with writes
// waiting, nothing open but tried again later, or memory only. `memoryOnly_` is the final one:
// saveWaiting never opens the file once it is set.
void SqliteSettingsStore::open() {
    path_ = (fs::path(dataDir_) / options_.fileName).string();
    std::error_code ec;
    std::string reason;
    if (options_.readOnly) {
        // Only looked at: nothing is created, and no file means the defaults.
        if (!fs::exists(path_, ec)) return;
        if (!openForReading(&reason)) {
            closeDb();
            say("cannot read settings file " + path_ + " (" + reason + "); using default settings");
        }
        return;
    }
    // Succeeds without an error when the folder is already there. On failure `memoryOnly_` stays
    // false, so reopenWritable can try the folder again at a later save.
    fs::create_directories(dataDir_, ec);
    if (ec) {
        cannotSave("cannot create the data folder " + dataDir_ + ": " + ec.message() +
                   "; settings are kept in memory until it can be made");
        return;
    }
    OpenResult r = tryOpen(Mode::ReadWrite, &reason);
    if (r == OpenResult::BadFile) {
        // The connection has to be closed before the rename, or it would go on using the moved
        // file and its journal.
        closeDb();
        std::string moveReason;
        if (!moveAside(&moveReason)) {
            memoryOnly_ = true;
            say("settings file " + path_ + " is damaged (" + reason + ") and could not be moved " +
                "aside (" + moveReason + "); settings are kept in memory for this run only");
            return;
        }
        say("settings file " + path_ + " is not a usable settings database (" + reason +
            "); moved it to " + movedAside_ + " and starting with default settings");
        // The path is free now, so this creates a new file. A second BadFile is not moved again
        // but ends in the last branch below, which keeps this from looping.
        r = tryOpen(Mode::ReadWrite, &reason);
    }
    if (r == OpenResult::CannotWrite) {
        closeDb();
        std::string readReason;
        if (openForReading(&readReason)) {
            // Set after openForReading, because closeDb clears it. It tells saveWaiting that the
            // open connection cannot take writes and has to be replaced first.
            readOnly_ = true;
            cannotSave("settings file " + path_ + " cannot be written (" + reason +
                       "); progress is read from it and new values are kept in memory until it "
                       "can be written");
        } else {
            closeDb();
            cannotSave("cannot write settings file " + path_ + " (" + reason +
                       "); settings are kept in memory until it can be written");
        }
        return;
    }
    if (r != OpenResult::Ok) {
        closeDb();
        // Reached, for example, when the file stays locked beyond the busy timeout or the path is
        // a folder. The file is left where it is, since nothing shows that its contents are bad.
        memoryOnly_ = true;
        say("cannot use settings file " + path_ + " (" + reason +
            "); settings are kept in memory for this run only");
    }
}

// Tries the file with its journal first and the file alone second. After a false return a
// connection may still be half open, so callers follow up with closeDb.
bool SqliteSettingsStore::openForReading(std::string* reason) {
    std::error_code ec;
    if (!fs::exists(path_, ec)) {
        *reason = "there is no file";
        return false;
    }
    if (tryOpen(Mode::ReadOnly, reason) == OpenResult::Ok) return true;
    closeDb();
    // The journal cannot be read without a shared-memory file beside it, which a full disk
    // may have no room for: the file alone still holds all but the last writes.
    std::string why = *reason;
    if (tryOpen(Mode::Immutable, reason) != OpenResult::Ok) return false;
    say("cannot read the journal beside " + path_ + " (" + why +
        "); showing what the file itself holds");
    return true;
}

// Decides what happens to the player's file: BadFile gets it moved aside, CannotWrite keeps it and
// tries again later, and Unavailable leaves it alone. A locked database falls under the default,
// so a busy file is never taken for a damaged one.
SqliteSettingsStore::OpenResult SqliteSettingsStore::classify(int code) const {
    // The low byte is the primary code. An extended code such as SQLITE_IOERR_READ, 266, gives 266
    // & 0xff = 10, which is SQLITE_IOERR.
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return OpenResult::BadFile;
        case SQLITE_READONLY:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return OpenResult::CannotWrite;
        default:
            return OpenResult::Unavailable;
    }
}

// Opens, checks and prepares a connection in `db_`. On failure it leaves behind whatever was
// already opened or prepared, so each caller runs closeDb before trying again.
SqliteSettingsStore::OpenResult SqliteSettingsStore::tryOpen(Mode mode, std::string* reason) {
    std::error_code ec;
    if (fs::exists(path_, ec) && !fs::is_regular_file(path_, ec)) {
        *reason = "it is not a regular file";
        return OpenResult::Unavailable;
    }
    // Recognise a foreign file before SQLite opens it: SQLite could otherwise replay or drop
    // a journal left beside it, changing what we keep for the player.
    if (std::FILE* f = std::fopen(path_.c_str(), "rb")) {
        char header[16] = {};
        size_t n = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        // The 16 bytes compared are the 15 letters and the terminating zero, as in SQLite's file
        // header. An empty file passes, because SQLite treats it as a new database; one of 1 to 15
        // bytes does not.
        if (n > 0 && (n < sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)) {
            *reason = "file is not a database";
            return OpenResult::BadFile;
        }
    }
    int rc;
    if (mode == Mode::ReadWrite) {
        rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    } else {
        // With no journal beside it the file is all there is: read it as it stands, which
        // needs no shared-memory file either (a read-only disk could not hold one).
        std::string uri = "file:" + uriPath(path_);
        std::error_code sizeEc;
        uintmax_t journal = fs::file_size(path_ + "-wal", sizeEc);
        // A missing journal shows up as an error from file_size and counts the same as an empty
        // one. With immutable=1 SQLite ignores any journal and takes no locks, so a journal with
        // content rules it out unless the caller asked for Immutable.
        if (mode == Mode::Immutable || sizeEc || journal == 0) uri += "?immutable=1";
        rc = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    }
    if (rc != SQLITE_OK) {
        *reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // A failed open for reading is always Unavailable, as neither moving the file nor waiting
        // to write applies there.
        return mode == Mode::ReadWrite ? classify(rc) : OpenResult::Unavailable;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Set before the first statement, so that the schema check already waits for another process's
    // lock instead of failing at once.
    sqlite3_busy_timeout(db_, options_.busyTimeoutMs);
    // SQLite falls back to a read-only connection when the file is write-protected and still
    // reports success, so the open alone does not prove that writing is possible.
    if (mode == Mode::ReadWrite && sqlite3_db_readonly(db_, "main") == 1) {
        *reason = "the file is read-only";
        return OpenResult::CannotWrite;
    }

    // The first statement reads the header: a foreign or damaged file shows up here.
    OpenResult schema = checkSchema(mode, reason);
    if (schema != OpenResult::Ok) return schema;

    const char* getSql = "SELECT int_value, text_value FROM settings WHERE key = ?1";
    // A reading connection gets no setter statements; `setInt_` and `setText_` stay null. That is
    // why saveWaiting reopens the file before it writes.
    if (mode != Mode::ReadWrite) {
        rc = sqlite3_prepare_v3(db_, getSql, -1, SQLITE_PREPARE_PERSISTENT, &get_, nullptr);
        if (rc != SQLITE_OK) {
            *reason = sqlite3_errmsg(db_);
            return classify(rc);
        }
        return OpenResult::Ok;
    }

    // A small journal: a checkpoint every 64 pages (a few levels of play; each costs a sync),
    // and the file cut back after each.
    std::string pragmas = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") +
                          (options_.sync == Sync::Full ? "FULL" : "NORMAL") +
                          "; PRAGMA wal_autocheckpoint=64; PRAGMA journal_size_limit=65536";
    char* err = nullptr;
    rc = sqlite3_exec(db_, pragmas.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        *reason = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return classify(rc);
    }
    // What an earlier run left in the journal goes into the file (nothing lost if it cannot).
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);

    // Each setter clears the other value column, so a key that changes from number to text leaves
    // no old number behind for the getters to find.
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

// Tells an empty file, which it fills in, from one of ours and from a foreign or damaged one. Only
// wrong column types are tolerated: they are noted in `wrongTypes_` and still give Ok.
SqliteSettingsStore::OpenResult SqliteSettingsStore::checkSchema(Mode mode, std::string* reason) {
    auto fail = [&](int rc) {
        *reason = sqlite3_errmsg(db_);
        return classify(rc);
    };
    auto pragmaInt = [&](const char* sql, int* out) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(s);
            // These queries give one row, so a row is turned into SQLITE_OK. No row leaves
            // SQLITE_DONE, which the caller treats as a failure.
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

    // Both must be zero: a file with tables but no application id belongs to someone else and must
    // not get our table added.
    if (objects == 0 && appId == 0) {
        if (mode != Mode::ReadWrite) {
            *reason = "the file holds no settings yet";
            return OpenResult::Unavailable;
        }
        // IF NOT EXISTS: another copy of the game may have just created it.
        std::string sql = std::string("BEGIN IMMEDIATE; CREATE TABLE IF NOT EXISTS settings (") +
                          kColumns + "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                          "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
        char* err = nullptr;
        rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            *reason = err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            // sqlite3_exec stops at the failing statement and may leave the transaction open. The
            // message is copied first, because this call would replace it.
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

    // The columns must be ours, in order, with the key as primary key. Other declared types
    // change how SQLite keeps values (a TEXT column turns 12 into '12'): the values are still
    // read, and the table is rebuilt with our types before the next write.
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db_,
                            "SELECT name, type, pk FROM pragma_table_info('settings') ORDER BY cid",
                            -1, &s, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    const char* expected[] = {"key", "int_value", "text_value"};
    const char* types[] = {"TEXT", "INTEGER", "TEXT"};
    int n = 0;
    bool match = true;
    std::string typeNote;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(s, 0);
        const unsigned char* type = sqlite3_column_text(s, 1);
        int pk = sqlite3_column_int(s, 2);
        // The key must be part of the primary key and the other two must not. A fourth column
        // fails on `n >= 3`, which also keeps `expected[n]` within its array.
        if (n >= 3 || !name || std::string(reinterpret_cast<const char*>(name)) != expected[n] ||
            (pk != 0) != (n == 0)) {
            match = false;
        } else {
            std::string declared = type ? reinterpret_cast<const char*>(type) : "";
            // SQLite does not distinguish case in type names, so "text" matches "TEXT". An
            // int_value declared as TEXT adds "int_value as 'TEXT'" to the note.
            if (strcasecmp(declared.c_str(), types[n]) != 0)
                typeNote += std::string(typeNote.empty() ? "" : ", ") + expected[n] + " as '" +
                            declared + "'";
        }
        ++n;
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) return fail(rc);
    // A missing table gives no rows at all, so `match` is still true and the count is what catches
    // it.
    if (!match || n != 3) {
        *reason = "unexpected table layout";
        return OpenResult::BadFile;
    }

    // Damage inside the pages only shows when they are read; the file is small, so check it.
    s = nullptr;
    // A sound file gives the single row "ok"; otherwise the first row describes a problem, and
    // that one is enough for the reason.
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
    // A reopened file passes here again; the flag keeps the line from being logged a second time
    // while the rebuild is still due.
    if (!typeNote.empty() && !wrongTypes_) {
        wrongTypes_ = true;
        copyFirst_ = true;
        say("settings file " + path_ + " declares " + typeNote +
            "; its values are read as they are, and before the next save a copy is kept and "
            "the table rebuilt with its own types");
    }
    return OpenResult::Ok;
}

// Expects the database to be closed. The main file goes first: if that rename fails, nothing has
// moved and the file still has its journal beside it.
bool SqliteSettingsStore::moveAside(std::string* reason) {
    std::string target = freshName(path_ + ".bad-" + utcStamp());
    std::error_code ec;
    fs::rename(path_, target, ec);
    if (ec) {
        *reason = ec.message();
        return false;
    }
    // A journal left beside the old file would be replayed into the fresh one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::error_code sideEc;
        // The side files get the same new base name, so SQLite still finds the journal when the
        // moved file is opened. One that cannot be renamed is deleted, as it must not stay beside
        // the fresh file.
        if (fs::exists(path_ + suffix, sideEc)) fs::rename(path_ + suffix, target + suffix, sideEc);
        if (sideEc) fs::remove(path_ + suffix, sideEc);
    }
    movedAside_ = target;
    return true;
}

// Can be called in any state, since finalizing a null statement does nothing. Values waiting in
// `memory_` are not touched.
void SqliteSettingsStore::closeDb() {
    for (sqlite3_stmt** s : {&get_, &setInt_, &setText_}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    readOnly_ = false;
}

// Called at each save while the file is not writable, so saving resumes by itself once the disk
// allows it. A file found bad here is not moved aside; that happens in open() alone.
bool SqliteSettingsStore::reopenWritable() {
    closeDb();
    std::error_code ec;
    fs::create_directories(dataDir_, ec);
    std::string reason;
    if (!ec && tryOpen(Mode::ReadWrite, &reason) == OpenResult::Ok) return true;
    closeDb();
    // Not yet: keep showing what the file holds.
    if (openForReading(&reason))
        readOnly_ = true;
    else
        closeDb();
    return false;
}

// VACUUM INTO writes what the connection sees, journal included, which copying the main file alone
// would miss. It refuses a target that already has content, hence freshName, and cannot run inside
// a transaction, so it has to come before writeWaiting begins one.
bool SqliteSettingsStore::keepCopy(std::string* reason) {
    std::string target = freshName(path_ + ".unreadable-" + utcStamp());
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, "VACUUM INTO ?1", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(s, 1, target.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(s);
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        *reason = sqlite3_errmsg(db_);
        std::error_code ec;
        // A failed copy may have left a partial file, which could later be mistaken for a good
        // one.
        fs::remove(target, ec);
        return false;
    }
    // A name here also tells saveWaiting that the copy exists, so one store keeps at most one.
    keptCopy_ = target;
    say("kept a copy of the settings as " + target + " before overwriting what could not be read");
    return true;
}

bool SqliteSettingsStore::fixColumnTypes(std::string* reason) {
    // Our column types convert on the way in: '12' and 12.0 become 12; other values stay as
    // they are (and still read as unreadable).
    std::string sql = std::string("BEGIN IMMEDIATE; CREATE TABLE settings_rebuilt (") + kColumns +
                      "; INSERT OR REPLACE INTO settings_rebuilt SELECT key, int_value, "
                      "text_value FROM settings; DROP TABLE settings; "
                      "ALTER TABLE settings_rebuilt RENAME TO settings; COMMIT";
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        *reason = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    wrongTypes_ = false;
    say("rebuilt the settings table of " + path_ + " with its own column types");
    return true;
}

// Writes all waiting values or none. `memory_` is emptied at the very end, so after a failure each
// value is still there to be read and to be tried again.
bool SqliteSettingsStore::writeWaiting(std::string* reason) {
    auto failed = [&](std::string why) {
        *reason = std::move(why);
        // Some errors make SQLite roll back by itself. Autocommit being off shows that a
        // transaction is still open and needs the ROLLBACK.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // One transaction for all, so each set still commits before it returns; a single value is
    // a transaction of its own already.
    const bool batch = memory_.size() > 1;
    if (batch && sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(sqlite3_errmsg(db_));
    for (const auto& [key, value] : memory_.values()) {
        sqlite3_stmt* stmt = nullptr;
        if (const int32_t* i = std::get_if<int32_t>(&value)) {
            stmt = setInt_;
            sqlite3_bind_int(stmt, 2, *i);
        } else {
            stmt = setText_;
            const std::string& t = std::get<std::string>(value);
            // SQLITE_STATIC makes no copy. The strings belong to `memory_`, which does not change
            // before the bindings are cleared below.
            sqlite3_bind_text(stmt, 2, t.data(), int(t.size()), SQLITE_STATIC);
        }
        sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_STATIC);
        int rc = sqlite3_step(stmt);
        // Copied before the reset and a possible ROLLBACK, which may replace the connection's
        // message.
        std::string why = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE) return failed(why);
    }
    if (batch && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed(sqlite3_errmsg(db_));
    memory_ = MemorySettingsStore();
    return true;
}

// The order matters: reopening can discover wrong column types, the copy must be made before
// anything is changed, and the rebuild comes before new values are written. A false return leaves
// all values waiting.
bool SqliteSettingsStore::saveWaiting() {
    if (waiting() == 0) return true;
    if (options_.readOnly || memoryOnly_) return false;
    if (!db_ || readOnly_) {
        // No message is needed, because open() already reported why the file could not be written.
        if (!reopenWritable()) return false;
    }
    std::string reason;
    // A copy that cannot be made blocks saving altogether, since the write could replace the only
    // record of a value that was not understood.
    if (copyFirst_ && keptCopy_.empty() && !keepCopy(&reason)) {
        cannotSave("cannot keep a copy of " + path_ +
                   " before overwriting what could not be read (" + reason +
                   "); new values are kept in memory until it can");
        return false;
    }
    if (wrongTypes_ && !fixColumnTypes(&reason)) {
        cannotSave("cannot rebuild the settings table of " + path_ + " (" + reason +
                   "); new values are kept in memory until it can");
        return false;
    }
    if (!writeWaiting(&reason)) {
        std::string keys;
        for (const auto& kv : memory_.values())
            keys += std::string(keys.empty() ? "" : ", ") + "\"" + kv.first + "\"";
        cannotSave("cannot save " + keys + " (" + reason +
                   "); values are kept in memory and saved once the file can be written");
        return false;
    }
    if (failing_) say("settings are saved again");
    failing_ = false;
    return true;
}

// The copy is requested even for a key already reported, while the log line appears once per key,
// as getters may run often.
void SqliteSettingsStore::unreadable(const std::string& key, const std::string& what) {
    copyFirst_ = true;
    if (!reported_.insert(key).second) return;
    say("\"" + key + "\" holds " + what +
        ", which is not a usable value; using the default (a copy of the settings is kept before "
        "it is overwritten)");
}

// For callers that can read a value but find it unusable; it leads to the same copy and log line
// as damage found by the getters.
void SqliteSettingsStore::reportDamaged(const std::string& key, const std::string& what) {
    unreadable(key, what);
}

int32_t SqliteSettingsStore::getInt(const std::string& key, int32_t def) {
    // A waiting value is newer than the one in the file, so it has to win.
    if (memory_.contains(key)) return memory_.getInt(key, def);
    if (!db_) return def;
    sqlite3_bind_text(get_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(get_);
    std::optional<int32_t> result;
    std::string damage;
    if (rc == SQLITE_ROW) {
        Cell value = cellOf(get_, 0), text = cellOf(get_, 1);
        // The number column comes first and the text column stands in when it is NULL, so a
        // setting saved as the text "12" still reads as 12. With both NULL the row counts as
        // damaged and is described as "no value".
        const Cell& c = value.type != SQLITE_NULL ? value : text;
        result = intOf(c);
        if (!result) damage = describe(c);
    } else if (rc != SQLITE_DONE) {
        // A failed read says nothing about the value itself, so it is logged without asking for a
        // copy.
        say("cannot read \"" + key + "\": " + sqlite3_errmsg(db_) + "; using the default");
    }
    // Ends the read. A statement left in mid-step would hold its read transaction open, which gets
    // in the way of checkpoints and of dropping the table in fixColumnTypes.
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    if (!damage.empty()) unreadable(key, damage);
    return result.value_or(def);
}

std::string SqliteSettingsStore::getString(const std::string& key, const std::string& def) {
    if (memory_.contains(key)) return memory_.getString(key, def);
    if (!db_) return def;
    sqlite3_bind_text(get_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    int rc = sqlite3_step(get_);
    std::optional<std::string> result;
    std::string damage;
    if (rc == SQLITE_ROW) {
        Cell value = cellOf(get_, 0), text = cellOf(get_, 1);
        // Here the text column comes first, and whole numbers in either column are given as
        // decimal text, so a key saved by setInt as 12 reads as "12". Fractional numbers and
        // binary data count as damage.
        if (text.type == SQLITE_TEXT)
            result = text.text;
        else if (text.type == SQLITE_INTEGER)
            result = std::to_string(text.i);
        else if (text.type == SQLITE_NULL && value.type == SQLITE_INTEGER)
            result = std::to_string(value.i);
        else if (text.type == SQLITE_NULL && value.type == SQLITE_TEXT)
            result = value.text;
        else
            damage = describe(text.type != SQLITE_NULL ? text : value);
    } else if (rc != SQLITE_DONE) {
        say("cannot read \"" + key + "\": " + sqlite3_errmsg(db_) + "; using the default");
    }
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    if (!damage.empty()) unreadable(key, damage);
    return result.value_or(def);
}

void SqliteSettingsStore::setInt(const std::string& key, int32_t value) {
    // Stored in memory first, because saveWaiting takes its values from there. Its result is not
    // passed on: after a failure the value stays readable and goes out with a later save.
    memory_.setInt(key, value);
    saveWaiting();
}

void SqliteSettingsStore::setString(const std::string& key, const std::string& value) {
    memory_.setString(key, value);
    saveWaiting();
}

}  // namespace kr
