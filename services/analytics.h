#pragma once
// Analytics: an in-memory recorder for tests and a sink that appends one JSON line per event
// to a file in the data folder when flushed:
//   {"name":"level_start","params":{"level_number":1,"level_name":"0_demo"},"time":"2026-12-23T08:06:29Z"}
// Parameters keep their order; integers are JSON numbers, texts JSON strings.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/services.h"
#include "services/log.h"

namespace kr {

struct AnalyticsEvent {
    std::string name;
    AnalyticsParams params;
    std::time_t time = 0;  // UTC, when reported
};

// "2026-12-23T08:06:29Z".
std::string formatIsoUtc(std::time_t utc);
// JSON string literal, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string jsonQuote(const std::string& text);
std::string toJsonLine(const AnalyticsEvent& event);
// Reads back a line of toJsonLine's form; nullopt for anything else.
std::optional<AnalyticsEvent> parseJsonLine(const std::string& line);

class RecordingAnalytics : public AnalyticsService {
  public:
    explicit RecordingAnalytics(Clock* clock = nullptr) : clock_(clock) {}
    void report(const std::string& name, const AnalyticsParams& params) override;
    void flush() override { ++flushes_, flushed_ = events_.size(); }

    const std::vector<AnalyticsEvent>& events() const { return events_; }
    std::vector<AnalyticsEvent> named(const std::string& name) const;
    int flushes() const { return flushes_; }
    // Events reported before the last flush (handed on for sending).
    size_t flushed() const { return flushed_; }
    void clear() {
        events_.clear();
        flushed_ = 0;
        flushes_ = 0;
    }

  private:
    Clock* clock_;
    std::vector<AnalyticsEvent> events_;
    int flushes_ = 0;
    size_t flushed_ = 0;
};

class JsonLinesAnalytics : public AnalyticsService {
  public:
    // Events waiting for a file that cannot be written are kept up to this many.
    static constexpr size_t kMaxPending = 10000;

    JsonLinesAnalytics(const std::string& dataDir, Clock* clock = nullptr, LogFn log = nullptr,
                       const std::string& fileName = "analytics.jsonl");
    ~JsonLinesAnalytics() override;  // what was reported is written, or said to be lost
    void report(const std::string& name, const AnalyticsParams& params) override;
    // Appends every waiting event; if the file cannot be written they wait for the next flush.
    void flush() override;

    const std::string& path() const { return path_; }
    size_t pending() const { return pending_.size(); }
    size_t written() const { return written_; }
    size_t dropped() const { return dropped_; }

  private:
    bool append(const std::string& text);

    std::string dataDir_;
    std::string path_;
    Clock* clock_;
    LogFn log_;
    std::vector<AnalyticsEvent> pending_;
    size_t written_ = 0;
    size_t dropped_ = 0;
    bool failing_ = false;  // report a broken file once, not on every event
};

}  // namespace kr
