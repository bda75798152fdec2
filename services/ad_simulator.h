#pragma once
// A local ad-mediation service: ready, loads that succeed by a fill rate after a latency,
// display failures, full-screen ads as an overlay state the UI draws, a reward after watching,
// and a bottom banner that reloads now and then. Every callback arrives from update().
//
// Rules of this simulator:
// - A load while one of that unit is loading or loaded does nothing (no second callback).
// - Showing a unit that has nothing loaded, or while another ad is on screen, fails to display.
// - A shown ad is used up: the unit must be loaded again.
// - A rewarded video can be closed at any time; closed before `rewardAfter` seconds of watching
//   it grants no reward and only reports hidden. An interstitial's close button appears after
//   `closeAfter` seconds.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/random.h"
#include "core/services.h"
#include "services/callback_queue.h"
#include "services/log.h"

namespace kr {

// Error codes the simulator passes to the failure callbacks.
inline constexpr int kAdErrorNoFill = 204;
inline constexpr int kAdErrorNotInitialised = -1;
inline constexpr int kAdErrorNothingLoaded = -2;
inline constexpr int kAdErrorAlreadyShowing = -3;
inline constexpr int kAdErrorDisplayFailed = -4;

struct AdSimulatorOptions {
    float readyDelay = 0.5f;        // initialise -> ready callback
    float fillRate = 1.0f;          // chance a load succeeds, 0..1
    float loadLatency = 0.5f;       // load -> loaded or failed
    float failDisplayRate = 0.0f;   // chance a show of a loaded ad fails, 0..1
    float rewardAfter = 5.0f;       // seconds of a rewarded video before its reward
    float closeAfter = 1.0f;        // seconds before an interstitial can be closed
    float bannerRefresh = 30.0f;    // seconds between banner reloads (and retries); 0: never
    bool rewardAfterClose = false;  // hold the reward until after the hidden callback
    uint32_t seed = 1;
};

class AdSimulator : public AdService {
  public:
    using Options = AdSimulatorOptions;
    explicit AdSimulator(Options options = {}, LogFn log = nullptr);

    void setReadyCallback(std::function<void()> onReady) override;
    void setSdkKey(const std::string& key) override;
    void initialise() override;
    void setCallbacks(AdCallbacks callbacks) override;
    void createBanner(const std::string& unit) override;
    void setBannerBackground(const std::string& unit, float r, float g, float b, float a) override;
    void showBanner(const std::string& unit) override;
    void loadInterstitial(const std::string& unit) override;
    bool isInterstitialReady(const std::string& unit) override;
    void showInterstitial(const std::string& unit) override;
    void loadRewarded(const std::string& unit) override;
    bool isRewardedReady(const std::string& unit) override;
    void showRewarded(const std::string& unit) override;
    // Advances watching time and delivers due callbacks (main thread).
    void update(float unscaledSeconds) override;

    // For the UI layer: the full-screen ad on screen, if any, its close button, the banner.
    const AdOverlay& overlay() const override { return overlay_; }
    bool overlayShown() const { return overlay_.kind != AdOverlayKind::None; }
    bool closeOverlay() override { return close(); }
    bool close();
    // A tap on the ad itself (rewarded videos report it).
    void click();
    const AdBanner& banner() const override { return banner_; }

    bool ready() const { return ready_; }
    bool hasSdkKey() const { return !sdkKey_.empty(); }
    // Changing options applies to loads and shows from now on.
    Options& options() { return options_; }
    size_t pendingCallbacks() const { return queue_.pending(); }

  private:
    enum class Slot { Empty, Loading, Loaded };
    struct Format {
        bool rewarded;
        std::map<std::string, Slot> slots;
    };
    void load(Format& f, const std::string& unit);
    bool isReady(Format& f, const std::string& unit);
    void show(Format& f, const std::string& unit);
    void loadBanner();
    void failedToDisplay(bool rewarded, const std::string& unit, int code);
    bool roll(float chance);
    void say(const std::string& line) const { logLine(log_, "ads", line); }

    Options options_;
    LogFn log_;
    Random random_;
    CallbackQueue queue_;
    std::function<void()> onReady_;
    AdCallbacks cb_;
    std::string sdkKey_;  // never logged
    bool initialising_ = false;
    bool ready_ = false;
    Format interstitial_{false, {}};
    Format rewarded_{true, {}};
    AdOverlay overlay_;
    AdBanner banner_;
    bool bannerLoading_ = false;
    uint64_t bannerGeneration_ = 0;  // a newer load or refresh supersedes older timers
};

}  // namespace kr
