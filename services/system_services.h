#pragma once
// The device-side services of the desktop build: UTC clock, reachability, haptics and the URL
// opener, each with the settable or recording form tests use.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/services.h"
#include "services/log.h"

namespace kr {

class SystemClock : public Clock {
  public:
    std::time_t nowUtc() override;
};

// A clock that only moves when told to.
class ManualClock : public Clock {
  public:
    explicit ManualClock(std::time_t start = 1'798'000'000) : now_(start) {}
    std::time_t nowUtc() override { return now_; }
    void set(std::time_t t) { now_ = t; }
    void advance(std::time_t seconds) { now_ += seconds; }

  private:
    std::time_t now_;
};

// Reachable when a non-loopback interface is up and running with a routable address.
// An override (tests, --offline) answers instead of the system.
class SystemReachability : public Reachability {
  public:
    bool reachable() override;
    void setOverride(std::optional<bool> value) { override_ = value; }
    const std::optional<bool>& override() const { return override_; }

  private:
    std::optional<bool> override_;
};

// No vibration motor on a desktop: haptics are recorded, and logged when a log is given.
class RecordingHaptics : public HapticService {
  public:
    explicit RecordingHaptics(LogFn log = nullptr) : log_(std::move(log)) {}
    void play(HapticKind kind) override;
    void setEnabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }

    // Kinds actually played (not those suppressed while switched off).
    const std::vector<HapticKind>& played() const { return played_; }
    int suppressed() const { return suppressed_; }
    void clear() {
        played_.clear();
        suppressed_ = 0;
    }

  private:
    LogFn log_;
    bool enabled_ = true;
    std::vector<HapticKind> played_;
    int suppressed_ = 0;
};

const char* hapticName(HapticKind kind);

// Only absolute http and https addresses without spaces or control characters are opened.
bool isOpenableUrl(const std::string& url);

// The app's store page, "market://details?id=" and a package identifier. A desktop has no app
// store to open it with: the opener refuses it and says so.
bool isStorePageUrl(const std::string& url);

// Starts the system's opener with the address as its one argument (no shell involved).
class SystemUrlOpener : public UrlOpener {
  public:
    explicit SystemUrlOpener(std::string program = "xdg-open", LogFn log = nullptr)
        : program_(std::move(program)), log_(std::move(log)) {}
    ~SystemUrlOpener() override;
    bool open(const std::string& url) override;
    // Reaps openers that have ended; returns how many are still running.
    size_t reap();

  private:
    std::string program_;
    LogFn log_;
    std::vector<pid_t> children_;
};

// Records every address asked for; answers as a real opener would for its form.
class RecordingUrlOpener : public UrlOpener {
  public:
    bool open(const std::string& url) override {
        requested.push_back(url);
        return isOpenableUrl(url);
    }
    std::vector<std::string> requested;
};

}  // namespace kr
