#pragma once
// Outside services the game talks to. services/ holds the local implementations; tests may
// pass their own recording ones.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kr {

// Persistent integers and texts; every set is durable on its own.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual int32_t getInt(const std::string& key, int32_t def = 0) = 0;
    virtual void setInt(const std::string& key, int32_t value) = 0;
    virtual std::string getString(const std::string& key, const std::string& def = "") = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;

    // True once per run, the first time it is asked after a value could not be saved (a full
    // or read-only disk): the player is told a single time. The values wait in memory.
    virtual bool takeCannotSaveNotice() { return false; }
    // The game found a stored value it cannot use (a negative level): the store says so and
    // keeps a copy of what it holds before the value is overwritten.
    virtual void reportDamaged(const std::string& key, const std::string& what) {
        (void)key;
        (void)what;
    }
};

enum class HapticKind { MediumImpact, Selection };

class HapticService {
  public:
    virtual ~HapticService() = default;
    virtual void play(HapticKind kind) = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
};

// Event parameters keep the order they were added in; values are integers or texts.
using AnalyticsValue = std::variant<int32_t, std::string>;
class AnalyticsParams {
  public:
    // Adding a key twice replaces the value in place, so a key never appears twice.
    AnalyticsParams& add(const std::string& key, AnalyticsValue value);
    const std::vector<std::pair<std::string, AnalyticsValue>>& items() const { return items_; }
    const AnalyticsValue* find(const std::string& key) const;
    size_t size() const { return items_.size(); }

  private:
    std::vector<std::pair<std::string, AnalyticsValue>> items_;
};

class AnalyticsService {
  public:
    virtual ~AnalyticsService() = default;
    virtual void report(const std::string& name, const AnalyticsParams& params) = 0;
    virtual void flush() = 0;
};

// Callbacks of the ad mediation service; each carries the ad unit identifier.
struct AdCallbacks {
    std::function<void(const std::string&)> rewardedLoaded;
    std::function<void(const std::string&, int)> rewardedLoadFailed;
    std::function<void(const std::string&, int)> rewardedFailedToDisplay;
    std::function<void(const std::string&)> rewardedDisplayed;
    std::function<void(const std::string&)> rewardedClicked;
    std::function<void(const std::string&)> rewardedHidden;
    std::function<void(const std::string&, const std::string& label, int amount)> rewardedReward;
    std::function<void(const std::string&)> interstitialLoaded;
    std::function<void(const std::string&, int)> interstitialLoadFailed;
    std::function<void(const std::string&, int)> interstitialFailedToDisplay;
    std::function<void(const std::string&)> interstitialHidden;
    std::function<void(const std::string&)> interstitialDisplayed;
    std::function<void(const std::string&)> bannerLoaded;
};

// What a full-screen ad shows while it covers the game, for a service whose ads the game's
// own UI draws (the desktop simulator).
enum class AdOverlayKind { None, Interstitial, Rewarded };
struct AdOverlay {
    AdOverlayKind kind = AdOverlayKind::None;
    std::string unit;
    float watched = 0;      // seconds on screen
    float rewardAfter = 0;  // rewarded: seconds to watch for the reward
    bool canClose = false;  // the close button is shown and works
    bool rewardGranted = false;
};

// The banner strip at the bottom centre of the screen.
struct AdBanner {
    std::string unit;
    bool created = false;
    bool shown = false;
    bool loaded = false;  // has content to draw
    int loads = 0;        // successful loads, refreshes included
    float background[4] = {0, 0, 0, 0};
};

class AdService {
  public:
    virtual ~AdService() = default;
    virtual void setReadyCallback(std::function<void()> onReady) = 0;
    virtual void setSdkKey(const std::string& key) = 0;
    virtual void initialise() = 0;
    virtual void setCallbacks(AdCallbacks callbacks) = 0;
    virtual void createBanner(const std::string& unit) = 0;  // bottom centre
    virtual void setBannerBackground(const std::string& unit, float r, float g, float b,
                                     float a) = 0;
    virtual void showBanner(const std::string& unit) = 0;
    virtual void loadInterstitial(const std::string& unit) = 0;
    virtual bool isInterstitialReady(const std::string& unit) = 0;
    virtual void showInterstitial(const std::string& unit) = 0;
    virtual void loadRewarded(const std::string& unit) = 0;
    virtual bool isRewardedReady(const std::string& unit) = 0;
    virtual void showRewarded(const std::string& unit) = 0;
    // Delivers due callbacks; called once a frame on the main thread.
    virtual void update(float /*unscaledSeconds*/) {}

    // For a service whose ads the game draws; one that draws its own shows nothing here.
    virtual const AdOverlay& overlay() const {
        static const AdOverlay none;
        return none;
    }
    // Presses the overlay's close button; false when there is none or it cannot close yet.
    virtual bool closeOverlay() { return false; }
    virtual const AdBanner& banner() const {
        static const AdBanner none;
        return none;
    }
};

class SocialService {
  public:
    virtual ~SocialService() = default;
    virtual bool isInitialised() const = 0;
    virtual void initialise(std::function<void()> onDone,
                            std::function<void(bool shown)> onVisibility) = 0;
    virtual void activateApp() = 0;
    virtual void update(float /*unscaledSeconds*/) {}
};

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // Returns false when nothing could be opened; never runs the text through a shell.
    virtual bool open(const std::string& url) = 0;
};

class Reachability {
  public:
    virtual ~Reachability() = default;
    virtual bool reachable() = 0;
};

// UTC wall clock with the date-time text the game stores ("12/23/2026 07:49:30").
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::time_t nowUtc() = 0;
};
std::string formatDateTime(std::time_t utc);
// UTC seconds for a calendar date and time; nullopt when a field is out of range.
std::optional<std::time_t> utcFromFields(int year, int month, int day, int hour, int minute,
                                         int second);
// Parses formatDateTime's text; nullopt for anything else.
std::optional<std::time_t> parseDateTime(const std::string& text);

class Random;

// The services one running game uses; any may be null in a test that does not need it.
struct Services {
    SettingsStore* settings = nullptr;
    HapticService* haptics = nullptr;
    AnalyticsService* analytics = nullptr;
    AdService* ads = nullptr;
    SocialService* social = nullptr;
    UrlOpener* urls = nullptr;
    Reachability* reachability = nullptr;
    Clock* clock = nullptr;
    Random* random = nullptr;
};

}  // namespace kr
