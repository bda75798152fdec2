/*
 * Stands in for the ad and social SDKs by recording what the game asks of them and keeping the
 * callbacks it hands over. Nothing fires by itself: a load or show leaves only a trace, and the
 * test moves the flow on by setting a ready flag or invoking a stored function. A helper turns
 * recorded analytics parameters into a plain ordered list that a test can compare whole.
 */
#pragma once
// Scripted outside services for the ad flow: the test decides when loads succeed, what is
// ready and when callbacks fire; calls are recorded with the game time they came at.
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "core/services.h"
#include "services/analytics.h"
#include "services/settings_store.h"
#include "services/system_services.h"

namespace kr::test {

struct ScriptedAds : AdService {
    std::function<void()> onReady;
    AdCallbacks cb;
    std::string sdkKey;
    bool initialised = false, bannerShown = false;
    bool interstitialReady = false, rewardedReady = false;
    std::vector<std::string> calls;  // "loadInterstitial", "showRewarded", ...
    std::function<double()> clock;   // game time source for the load times
    // Filled only while clock is set, so they can hold fewer entries than calls has loads.
    std::vector<double> interstitialLoadTimes, rewardedLoadTimes;

    void setReadyCallback(std::function<void()> f) override { onReady = std::move(f); }
    void setSdkKey(const std::string& k) override { sdkKey = k; }
    void initialise() override { initialised = true; }
    // Logged like the loads, so a test can check that callbacks are registered before the first
    // load.
    void setCallbacks(AdCallbacks c) override {
        cb = std::move(c);
        calls.push_back("setCallbacks");
    }
    void createBanner(const std::string&) override { calls.push_back("createBanner"); }
    void setBannerBackground(const std::string&, float, float, float, float) override {
        calls.push_back("setBannerBackground");
    }
    void showBanner(const std::string&) override {
        bannerShown = true;
        calls.push_back("showBanner");
    }
    void loadInterstitial(const std::string&) override {
        calls.push_back("loadInterstitial");
        if (clock) interstitialLoadTimes.push_back(clock());
    }
    bool isInterstitialReady(const std::string&) override { return interstitialReady; }
    void showInterstitial(const std::string&) override {
        calls.push_back("showInterstitial");
        // A show uses the ad up: the test must set the flag again before another show can follow.
        interstitialReady = false;
    }
    void loadRewarded(const std::string&) override {
        calls.push_back("loadRewarded");
        if (clock) rewardedLoadTimes.push_back(clock());
    }
    bool isRewardedReady(const std::string&) override { return rewardedReady; }
    void showRewarded(const std::string&) override {
        calls.push_back("showRewarded");
        rewardedReady = false;
    }
    int count(const std::string& call) const {
        int n = 0;
        for (auto& c : calls) n += c == call;
        return n;
    }
};

struct ScriptedSocial : SocialService {
    bool ready = false, activated = false;
    std::function<void()> onDone;
    std::function<void(bool)> onVisibility;
    bool isInitialised() const override { return ready; }
    // Both functions are kept, not run. Invoking onDone while ready is still false plays a failed
    // start of the SDK.
    void initialise(std::function<void()> done, std::function<void(bool)> vis) override {
        onDone = std::move(done);
        onVisibility = std::move(vis);
    }
    void activateApp() override { activated = true; }
};

// Keys and typed values of one event, in order: {"level_number", 1}, {"level_name", "0_demo"}.
using Expected = std::vector<std::pair<std::string, AnalyticsValue>>;
// Comparing two of these checks key order and value type too, so the number 1 does not equal the
// text "1".
inline Expected itemsOf(const AnalyticsParams& p) { return {p.items().begin(), p.items().end()}; }

}  // namespace kr::test
