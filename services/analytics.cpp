/*
 * Stamps each reported event with a UTC time and either keeps it in memory or turns it into a JSON
 * line appended to a file. For the file, report() only adds to a waiting list; flush() joins the
 * list into one text with toJsonLine() and hands it to append(). The list is emptied only after
 * append() has written all of it, so a failed flush can simply be repeated. Reading back goes
 * through parseJsonLine(), whose strict reader shares its UTF-8 check with the quoting code.
 */
#include "services/analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

namespace kr {

std::string formatIsoUtc(std::time_t utc) {
    std::tm tm{};
    // gmtime_r fills the caller's own buffer, so calls share no static state, and it gives UTC, as
    // the literal Z in the format promises. Time 0 becomes 1970-01-01T00:00:00Z.
    gmtime_r(&utc, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0.
size_t utf8Length(const std::string& s, size_t i) {
    // Reading past the end yields 0, which no continuation range accepts, so a sequence cut off by
    // the end of the string counts as malformed without separate length checks.
    auto at = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    unsigned c = at(i);
    auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return at(k) >= lo && at(k) <= hi;
    };
    if (c < 0x80) return 1;
    // Lead bytes C0 and C1 could only encode values below 0x80, which is overlong, so two-byte
    // sequences begin at C2.
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        unsigned lo = c == 0xE0 ? 0xA0 : 0x80,
                 hi = c == 0xED ? 0x9F : 0xBF;  // no overlongs, no surrogates
        return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // After F0 a second byte below 0x90 would be overlong; after F4 one above 0x8F would pass
        // U+10FFFF, the last code point.
        unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

// Puts groups of six bits behind a lead byte that tells the length. U+20AC takes the three-byte
// branch: E0|02, 80|02 and 80|2C give E2 82 AC. Surrogates must be joined by the caller, since
// nothing here refuses them.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A reader for exactly the lines toJsonLine writes (plus insignificant spaces).
class LineReader {
  public:
    // Keeps a reference, not a copy, so the string must outlive the reader; parseJsonLine() uses
    // the reader up within one expression.
    explicit LineReader(const std::string& s) : s_(s) {}

    // Takes the three keys in any order but each exactly once: its flag makes a repeated key fall
    // through to the last else, which refuses it like an unknown one. A missing key, or anything
    // but white space after the closing brace, also refuses the line.
    std::optional<AnalyticsEvent> event() {
        AnalyticsEvent e;
        bool name = false, params = false, time = false;
        if (!eat('{')) return std::nullopt;
        do {
            std::string key;
            if (!string(&key) || !eat(':')) return std::nullopt;
            if (key == "name" && !name) {
                name = string(&e.name);
                if (!name) return std::nullopt;
            } else if (key == "params" && !params) {
                params = object(&e.params);
                if (!params) return std::nullopt;
            } else if (key == "time" && !time) {
                std::string t;
                if (!string(&t)) return std::nullopt;
                auto parsed = isoTime(t);
                if (!parsed) return std::nullopt;
                e.time = *parsed;
                time = true;
            } else {
                return std::nullopt;
            }
        } while (eat(','));
        if (!eat('}') || !name || !params || !time) return std::nullopt;
        skipSpace();
        if (pos_ != s_.size()) return std::nullopt;
        return e;
    }

  private:
    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r' || s_[pos_] == '\n'))
            ++pos_;
    }
    bool eat(char c) {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool hex4(uint32_t* out) {
        if (pos_ + 4 > s_.size()) return false;
        uint32_t v = 0;
        auto r = std::from_chars(s_.data() + pos_, s_.data() + pos_ + 4, v, 16);
        // from_chars stops at the first character that is not a hex digit, so the end pointer
        // matters: "12g4" would otherwise pass as 0x12.
        if (r.ec != std::errc() || r.ptr != s_.data() + pos_ + 4) return false;
        pos_ += 4;
        *out = v;
        return true;
    }
    bool string(std::string* out) {
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] != '"') return false;
        ++pos_;
        out->clear();
        while (pos_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            // jsonQuote() escapes control characters, so a bare one cannot come from a line it
            // wrote.
            if (c < 0x20) return false;
            if (c != '\\') {
                size_t n = utf8Length(s_, pos_);
                if (n == 0) return false;
                out->append(s_, pos_, n);
                pos_ += n;
                continue;
            }
            if (++pos_ >= s_.size()) return false;
            char esc = s_[pos_++];
            switch (esc) {
                case '"':
                    *out += '"';
                    break;
                case '\\':
                    *out += '\\';
                    break;
                case '/':
                    *out += '/';
                    break;
                case 'b':
                    *out += '\b';
                    break;
                case 'f':
                    *out += '\f';
                    break;
                case 'n':
                    *out += '\n';
                    break;
                case 'r':
                    *out += '\r';
                    break;
                case 't':
                    *out += '\t';
                    break;
                case 'u': {
                    uint32_t cp;
                    if (!hex4(&cp)) return false;
                    // A high surrogate counts only with a low one right after it. For D83D then
                    // DE00, 0x3D << 10 is 0xF400; adding 0x200 and 0x10000 gives U+1F600.
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        uint32_t low;
                        if (s_.compare(pos_, 2, "\\u") != 0) return false;
                        pos_ += 2;
                        if (!hex4(&low) || low < 0xDC00 || low > 0xDFFF) return false;
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return false;
                    }
                    appendUtf8(*out, cp);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    bool integer(int32_t* out) {
        skipSpace();
        // Parsed as 64 bits so that 2147483648 is read whole and then refused by the range test.
        int64_t v = 0;
        auto r = std::from_chars(s_.data() + pos_, s_.data() + s_.size(), v);
        if (r.ec != std::errc() || v < std::numeric_limits<int32_t>::min() ||
            v > std::numeric_limits<int32_t>::max())
            return false;
        pos_ = size_t(r.ptr - s_.data());
        // Refuses 1.5 or 1e3 here instead of taking the digits before the point or exponent as the
        // number.
        if (pos_ < s_.size() && (s_[pos_] == '.' || s_[pos_] == 'e' || s_[pos_] == 'E'))
            return false;
        *out = int32_t(v);
        return true;
    }
    // Adds the parameters in the order read and refuses a key that is already there. Entries added
    // before a failure stay in out, but event() then discards the whole event.
    bool object(AnalyticsParams* out) {
        if (!eat('{')) return false;
        if (eat('}')) return true;
        do {
            std::string key;
            if (!string(&key) || !eat(':') || out->find(key)) return false;
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == '"') {
                std::string v;
                if (!string(&v)) return false;
                out->add(key, v);
            } else {
                int32_t v;
                if (!integer(&v)) return false;
                out->add(key, v);
            }
        } while (eat(','));
        return eat('}');
    }
    static std::optional<std::time_t> isoTime(const std::string& t) {
        int y, mo, d, h, mi, s;
        char z = 0, tail = 0;
        // Seven conversions and not eight means that nothing follows the Z. The length of 20 also
        // refuses fields with missing digits, such as a month written 1, which %2d would accept.
        if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%c", &y, &mo, &d, &h, &mi, &s, &z,
                        &tail) != 7 ||
            z != 'Z' || t.size() != 20)
            return std::nullopt;
        return utcFromFields(y, mo, d, h, mi, s);
    }

    const std::string& s_;
    size_t pos_ = 0;
};

}  // namespace

std::string jsonQuote(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            size_t n = utf8Length(text, i);
            // Only one byte is skipped after a malformed one, so a good character right behind it
            // survives: FF 41 becomes the escape followed by A.
            if (n == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(text, i, n);
                i += n;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

// The newline is left to flush(). Line breaks inside names and texts are escaped by jsonQuote(),
// so an event cannot spread over two lines.
std::string toJsonLine(const AnalyticsEvent& event) {
    std::string out = "{\"name\":" + jsonQuote(event.name) + ",\"params\":{";
    bool first = true;
    for (const auto& [key, value] : event.params.items()) {
        if (!first) out += ',';
        first = false;
        out += jsonQuote(key);
        out += ':';
        if (const int32_t* i = std::get_if<int32_t>(&value))
            out += std::to_string(*i);
        else
            out += jsonQuote(std::get<std::string>(value));
    }
    out += "},\"time\":\"" + formatIsoUtc(event.time) + "\"}";
    return out;
}

std::optional<AnalyticsEvent> parseJsonLine(const std::string& line) {
    return LineReader(line).event();
}

void RecordingAnalytics::report(const std::string& name, const AnalyticsParams& params) {
    events_.push_back({name, params, clock_ ? clock_->nowUtc() : std::time(nullptr)});
}

std::vector<AnalyticsEvent> RecordingAnalytics::named(const std::string& name) const {
    std::vector<AnalyticsEvent> out;
    for (const auto& e : events_)
        if (e.name == name) out.push_back(e);
    return out;
}

JsonLinesAnalytics::JsonLinesAnalytics(const std::string& dataDir, Clock* clock, LogFn log,
                                       const std::string& fileName)
    : dataDir_(dataDir),
      path_((std::filesystem::path(dataDir) / fileName).string()),
      clock_(clock),
      log_(std::move(log)) {}

// This is the last attempt: what flush() leaves behind goes away with the object, so its count is
// logged.
JsonLinesAnalytics::~JsonLinesAnalytics() {
    flush();
    if (!pending_.empty())
        logLine(log_, "analytics",
                std::to_string(pending_.size()) + " events of this run could not be written to " +
                    path_);
}

void JsonLinesAnalytics::report(const std::string& name, const AnalyticsParams& params) {
    // Room is made before adding, so the list never exceeds kMaxPending: with 10000 waiting, one
    // goes and the new one makes it 10000 again.
    if (pending_.size() >= kMaxPending) {
        pending_.erase(pending_.begin());  // the oldest goes first
        ++dropped_;
    }
    // Stamped now and not in flush(), so events that wait through failed flushes keep the time
    // they were reported.
    pending_.push_back({name, params, clock_ ? clock_->nowUtc() : std::time(nullptr)});
}

// Returns true only when the whole text was written. Failures are logged only while failing_ is
// false; flush() sets it after the first one, so a lasting fault is logged once.
bool JsonLinesAnalytics::append(const std::string& text) {
    std::error_code ec;
    // The error is not looked at, because if the folder cannot be made the open below fails and
    // reports it.
    std::filesystem::create_directories(dataDir_, ec);
    auto notAFile = [&] {
        if (!failing_)
            logLine(log_, "analytics",
                    path_ + " is not a regular file; events are kept in memory until it is");
        return false;
    };
    struct stat st {};
    // A path that does not exist yet passes this test, and open then creates the file.
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notAFile();
    // Non-blocking: a pipe put there after the check must not stop the game waiting for a
    // reader.
    int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                    0644);
    if (fd < 0) {
        if (!failing_)
            logLine(log_, "analytics",
                    "cannot open " + path_ + ": " + std::strerror(errno) +
                        "; events wait for the next flush");
        return false;
    }
    // The path may have changed since stat, so the opened descriptor itself is checked. This also
    // refreshes st, whose size becomes the point to cut back to if a write fails.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notAFile();
    }
    off_t start = st.st_size;
    // A line torn by an earlier run (killed mid-write, a full disk) is ended first, so this
    // batch's first event is a line of its own.
    std::string batch;
    // Starts as a newline so that an empty file or a failed read adds nothing. If the file ends in
    // a torn line, last holds some other character and the batch opens with a newline. This read
    // is why the file is opened O_RDWR.
    char last = '\n';
    if (start > 0 && ::pread(fd, &last, 1, start - 1) == 1 && last != '\n') batch = "\n";
    batch += text;
    size_t done = 0;
    while (done < batch.size()) {
        // A write may take fewer bytes than asked; done moves on by what it took and the loop
        // sends the rest.
        ssize_t n = ::write(fd, batch.data() + done, batch.size() - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            if (!failing_)
                logLine(log_, "analytics", "cannot write " + path_ + ": " + std::strerror(errno));
            // No half line: the whole batch is written again at the next flush.
            int r = ::ftruncate(fd, start);
            (void)r;
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    ::close(fd);
    return true;
}

// With nothing waiting, the file is neither touched nor created.
void JsonLinesAnalytics::flush() {
    if (pending_.empty()) return;
    std::string text;
    for (const auto& e : pending_) text += toJsonLine(e) + '\n';
    if (!append(text)) {
        failing_ = true;
        return;
    }
    // Only the first success after a failure is logged; clearing failing_ lets a later fault be
    // logged again.
    if (failing_) logLine(log_, "analytics", "writing " + path_ + " again");
    failing_ = false;
    written_ += pending_.size();
    pending_.clear();
}

}  // namespace kr
