/*
 * Runs the ads, the social SDK start-up and the timing of the rate-us dialog. onCreate starts both
 * services; once the ad service is ready, the handlers are registered and the first ads requested.
 * Rewarded videos and interstitials then go round in a cycle: load, show, and load again when
 * hidden, with growing delays after failed loads. Both formats stamp timeSinceLastVideo, so a
 * rewarded video also pushes back the next interstitial. Rewards and messages reach the level
 * through the level... calls.
 */
#include "monetization/GameSetUpManager.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/game_services.h"
#include "core/services.h"
#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "engine/scene/object.h"
#include "monetization/ad_config.h"

namespace kr {

namespace {

constexpr int kLevelSceneIndex = 1;
// Limits in game time, compared with gameNow(). The comparisons are strict: exactly 40 s after the
// last ad is still too early.
constexpr float kPacingSeconds = 40;
constexpr float kRateUsGameSeconds = 300;
// Limits in wall-clock seconds since the stored first launch, so they carry on between launches:
// two minutes and one day.
constexpr double kFirstRateUsSeconds = 120;
constexpr double kSecondRateUsSeconds = 86400;

constexpr const char* kRewarded = "rewarded";
constexpr const char* kInterstitial = "interstitial";
constexpr const char* kBanner = "banner";
constexpr const char* kRewardedPlacement = "get_x3_coins";
constexpr const char* kBannerPlacement = "always_on_banner";

}  // namespace

GameSetUpManager* GameSetUpManager::Instance = nullptr;

GameSetUpManager::GameSetUpManager()
    : adUnitId_Interstitials(adConfig().interstitialUnit),
      adUnitId_Rewarded_Ads(adConfig().rewardedUnit),
      bannerAdUnitId(adConfig().bannerUnit) {}

GameSetUpManager::~GameSetUpManager() {
    // A newer component may have taken over Instance; only the current holder clears it.
    if (Instance == this) Instance = nullptr;
}

// The clamp bounds the shift: 3 failures give 8 s, 6 or 60 both give 64 s, and a count of 0 or
// less gives 1 s.
float GameSetUpManager::RetryDelay(int32_t failures) {
    int exponent = std::clamp(failures, 0, 6);
    return float(1 << exponent);
}

float GameSetUpManager::gameNow() const { return float(time().gameTime()); }

void GameSetUpManager::log(const std::string& line) const {
    std::fprintf(stderr, "kickrun: %s\n", line.c_str());
}

void GameSetUpManager::onCreate() {
    Instance = this;
    Services& sv = engine().services;
    if (sv.settings) {
        std::string first = sv.settings->getString(keys::FirstTimePlayTime, "0");
        std::time_t now = sv.clock ? sv.clock->nowUtc() : std::time(nullptr);
        // "0" is the default asked for above, so it means that no first launch has been stored
        // yet.
        if (first == "0") {
            sv.settings->setString(keys::FirstTimePlayTime, formatDateTime(now));
        } else if (auto then = parseDateTime(first); !then || *then > now) {
            // A damaged or future first-launch time would keep the gate shut; start it over.
            log("stored FirstTimePlayTime is unreadable or in the future; counting the first "
                "launch from now");
            sv.settings->setString(keys::FirstTimePlayTime, formatDateTime(now));
        }
    }
    // The 300 s of play required before the rate-us dialog count from here, afresh in each launch.
    timeSinceGameStart = gameNow();
    // InitCallback loads another scene; this object must outlive that load because the service
    // callbacks lead back to it.
    engine().keepAcrossLoads(object());
    time().targetFrameRate = 300;

    // Callbacks capture this Ref and test get() on every call, so one that finds no component does
    // nothing.
    Ref<GameSetUpManager> self(this);
    if (sv.ads) {
        // Registered before initialise(), so readiness reported during that call is not missed.
        sv.ads->setReadyCallback([self] {
            if (auto* m = self.get()) m->OnAdServiceInitialized();
        });
        log("ad service SDK key " + masked(sdkKey()));
        sv.ads->setSdkKey(sdkKey());
        sv.ads->initialise();
    }
    if (sv.social) {
        if (sv.social->isInitialised()) {
            sv.social->activateApp();
        } else {
            sv.social->initialise(
                [self] {
                    if (auto* m = self.get()) m->InitCallback();
                },
                [self](bool shown) {
                    if (auto* m = self.get()) m->OnHideGame(shown);
                });
        }
    }
}

// Loads the level whether or not the SDK came up: a failure costs only the activation and leaves a
// log line.
void GameSetUpManager::InitCallback() {
    Services& sv = engine().services;
    bool ready = sv.social && sv.social->isInitialised();
    engine().loadScene(kLevelSceneIndex);
    if (ready)
        sv.social->activateApp();
    else
        log("social SDK failed to initialise");
}

// True sets the time scale to 1 outright; it does not restore an earlier value.
void GameSetUpManager::OnHideGame(bool isGameShown) { time().timeScale = isGameShown ? 1.f : 0.f; }

void GameSetUpManager::OpenLevel() { engine().loadScene(kLevelSceneIndex); }

void GameSetUpManager::OnAdServiceInitialized() {
    AdService* ads = engine().services.ads;
    if (!ads) return;
    Ref<GameSetUpManager> self(this);
    // Turns a member function into a callback that forwards its arguments after the Ref check, so
    // the handlers need no check of their own.
    auto bind = [self](auto method) {
        return [self, method](const auto&... args) {
            if (auto* m = self.get()) (m->*method)(args...);
        };
    };
    // One callback table for all three formats; registered in the order the service expects.
    AdCallbacks cb;
    cb.rewardedLoaded = bind(&GameSetUpManager::OnRewardedAdLoadedEvent);
    cb.rewardedLoadFailed = bind(&GameSetUpManager::OnRewardedAdFailedEvent);
    cb.rewardedFailedToDisplay = bind(&GameSetUpManager::OnRewardedAdFailedToDisplayEvent);
    cb.rewardedDisplayed = bind(&GameSetUpManager::OnRewardedAdDisplayedEvent);
    cb.rewardedClicked = bind(&GameSetUpManager::OnRewardedAdClickedEvent);
    cb.rewardedHidden = bind(&GameSetUpManager::OnRewardedAdDismissedEvent);
    cb.rewardedReward = bind(&GameSetUpManager::OnRewardedAdReceivedRewardEvent);
    cb.interstitialLoaded = bind(&GameSetUpManager::OnInterstitialLoadedEvent);
    cb.interstitialLoadFailed = bind(&GameSetUpManager::OnInterstitialFailedEvent);
    cb.interstitialFailedToDisplay = bind(&GameSetUpManager::InterstitialFailedToDisplayEvent);
    cb.interstitialHidden = bind(&GameSetUpManager::OnInterstitialDismissedEvent);
    cb.interstitialDisplayed = bind(&GameSetUpManager::OnInterstitialDisplayedEvent);
    cb.bannerLoaded = bind(&GameSetUpManager::OnBannerAdLoadedEvent);
    ads->setCallbacks(std::move(cb));

    // Requested only after setCallbacks, so that the results find their handlers.
    LoadRewardedAd();
    LoadInterstitial();
    ads->createBanner(bannerAdUnitId);
    ads->setBannerBackground(bannerAdUnitId, 0, 0, 0, 1);
    // Starts the pacing without an ad shown: if the service is ready at game time 3, the first
    // interstitial must wait until after 43.
    timeSinceLastVideo = gameNow();
    ads->showBanner(bannerAdUnitId);
}

void GameSetUpManager::LoadInterstitial() {
    if (AdService* ads = engine().services.ads) ads->loadInterstitial(adUnitId_Interstitials);
}

void GameSetUpManager::LoadRewardedAd() {
    if (AdService* ads = engine().services.ads) ads->loadRewarded(adUnitId_Rewarded_Ads);
}

// A clock set back during the run makes the result negative, which leaves both rate-us limits
// unmet.
double GameSetUpManager::secondsSinceFirstLaunch() {
    Services& sv = engine().services;
    std::string first = sv.settings ? sv.settings->getString(keys::FirstTimePlayTime, "0") : "0";
    auto then = parseDateTime(first);
    // Unreadable: as if the first launch were now, which keeps the dialog back.
    if (!then) return 0;
    std::time_t now = sv.clock ? sv.clock->nowUtc() : std::time(nullptr);
    return std::difftime(now, *then);
}

// Reads the flag stored by DisplayIntertialAds, so the report at dismissal can still name the
// placement after that call has returned.
std::string GameSetUpManager::interstitialPlacement() const {
    return hasWon ? "ad_on_continue_to_next_level" : "ad_on_replay";
}

// Decides between the rate-us dialog, an interstitial and nothing. True means the dialog was not
// opened, not that an ad was shown. The dialog is tried first, and an ad follows only when the
// pacing allows it and one is loaded.
bool GameSetUpManager::DisplayIntertialAds(bool won) {
    // Stored first, because interstitialPlacement() depends on it both here and in the later
    // dismissal.
    hasWon = won;
    Services& sv = engine().services;
    double elapsed = secondsSinceFirstLaunch();
    int32_t rateUs = storedInt(engine(), keys::ShowRateUs, 0);

    bool rateUsCheck = false;
    // With ShowRateUs at 0 the dialog may come after two minutes, at 1 after a day, and at any
    // other value not at all. In state 0 the first two minutes are also free of interstitials.
    if (rateUs == 0) {
        if (elapsed <= kFirstRateUsSeconds) return true;
        rateUsCheck = true;
    } else if (rateUs == 1) {
        rateUsCheck = elapsed > kSecondRateUsSeconds;
    }
    if (rateUsCheck && gameNow() > timeSinceGameStart + kRateUsGameSeconds && hasWon) {
        // Without a level scene the dialog cannot open, and control goes on to the interstitial.
        if (levelOpenRateUs()) return false;
    }

    if (!(gameNow() > timeSinceLastVideo + kPacingSeconds)) return true;
    bool ready = sv.ads && sv.ads->isInterstitialReady(adUnitId_Interstitials);
    // Reported only once the pacing has passed, so calls made too early do not count as missing
    // ads.
    reportAvailable(kInterstitial, interstitialPlacement(), ready);
    if (!ready) return true;
    log("video_ads_started");
    reportStarted(kInterstitial, interstitialPlacement());
    sv.ads->showInterstitial(adUnitId_Interstitials);
    timeSinceLastVideo = gameNow();
    return true;
}

void GameSetUpManager::DisplayRewardedVideo() {
    // Cleared for each request, so the dismissal handler can tell whether this video, not an
    // earlier one, earned its reward.
    hasReceievedReward = false;
    AdService* ads = engine().services.ads;
    bool ready = ads && ads->isRewardedReady(adUnitId_Rewarded_Ads);
    reportAvailable(kRewarded, kRewardedPlacement, ready);
    if (!ready) {
        levelNotify("Connect to Internet");
        return;
    }
    log("video_ads_started");
    reportStarted(kRewarded, kRewardedPlacement);
    // Set before showRewarded, so that a display failure reported during that call can clear it
    // without being overwritten.
    rewardedOnScreen_ = true;
    ads->showRewarded(adUnitId_Rewarded_Ads);
    timeSinceLastVideo = gameNow();
}

// Loading with back-off.

void GameSetUpManager::OnRewardedAdLoadedEvent(const std::string&) {
    // A successful load ends the run of failures, so the next failure waits 2 s again.
    retryAttempt_Rewarded_Ads = 0;
}

void GameSetUpManager::OnRewardedAdFailedEvent(const std::string&, int) {
    // Counted before the delay is computed: the waits run 2, 4, 8, 16, 32 and then 64 s.
    ++retryAttempt_Rewarded_Ads;
    invoke([this] { LoadRewardedAd(); }, RetryDelay(retryAttempt_Rewarded_Ads));
}

void GameSetUpManager::OnRewardedAdFailedToDisplayEvent(const std::string&, int) {
    // Nothing covers the screen now; left set, the flag would hold back a later reward message.
    // The reload is immediate and does not touch the failure count.
    rewardedOnScreen_ = false;
    LoadRewardedAd();
}

void GameSetUpManager::OnRewardedAdDisplayedEvent(const std::string&) {}

void GameSetUpManager::OnRewardedAdClickedEvent(const std::string&) {}

void GameSetUpManager::OnRewardedAdDismissedEvent(const std::string&) {
    rewardedOnScreen_ = false;
    // The reward came while the video was showing, so its message was held until this close.
    if (rewardNoticeDue_) showRewardNotice();
    LoadRewardedAd();
    // Stamped again at the close, so the 40 s run from the end of the video rather than its start.
    timeSinceLastVideo = gameNow();
    if (hasReceievedReward) return;
    log("VideoAdDismissed");
    reportWatch(kRewarded, kRewardedPlacement, "canceled");
}

void GameSetUpManager::OnRewardedAdReceivedRewardEvent(const std::string&, const std::string&,
                                                       int) {
    hasReceievedReward = true;
    timeSinceLastVideo = gameNow();
    // Pays at once instead of at the close; only the message waits.
    levelRewardedVideoBonus();
    // Under the video the message would show and hide unseen.
    if (rewardedOnScreen_)
        rewardNoticeDue_ = true;
    else
        showRewardNotice();
    log("VideoAdPlayed");
    reportWatch(kRewarded, kRewardedPlacement, "watched");
}

void GameSetUpManager::showRewardNotice() {
    // Cleared on showing, so one reward gives one message and a later close does not repeat it.
    rewardNoticeDue_ = false;
    levelNotify("Enjoy your Reward");
}

void GameSetUpManager::OnInterstitialLoadedEvent(const std::string&) {
    retryAttempt_Interstitials = 0;
}

void GameSetUpManager::OnInterstitialFailedEvent(const std::string&, int) {
    // Has its own counter, so failing interstitials do not slow the rewarded reloads.
    ++retryAttempt_Interstitials;
    invoke([this] { LoadInterstitial(); }, RetryDelay(retryAttempt_Interstitials));
}

void GameSetUpManager::InterstitialFailedToDisplayEvent(const std::string&, int) {
    LoadInterstitial();
}

void GameSetUpManager::OnInterstitialDismissedEvent(const std::string&) {
    // An interstitial has no reward to miss, so every close counts as watched.
    reportWatch(kInterstitial, interstitialPlacement(), "watched");
    LoadInterstitial();
    timeSinceLastVideo = gameNow();
}

void GameSetUpManager::OnInterstitialDisplayedEvent(const std::string&) {}

void GameSetUpManager::OnBannerAdLoadedEvent(const std::string&) {
    // Counts each banner load as a view; reportWatch drops it while no level is showing.
    reportWatch(kBanner, kBannerPlacement, "watched");
}

// Analytics of ad events.

int32_t GameSetUpManager::connectionFlag() {
    // Gives 0 also when there is no reachability service.
    Reachability* r = engine().services.reachability;
    return r && r->reachable() ? 1 : 0;
}

void GameSetUpManager::reportAvailable(const std::string& adType, const std::string& placement,
                                       bool ready) {
    if (!engine().services.analytics) return;
    AnalyticsParams p;
    p.add("ad_type", adType)
        .add("placement", placement)
        .add("result", ready ? "success" : "not_available");
    p.add("connection", connectionFlag());
    reportEvent(engine(), "video_ads_available", p);
}

void GameSetUpManager::reportStarted(const std::string& adType, const std::string& placement) {
    if (!engine().services.analytics) return;
    AnalyticsParams p;
    p.add("ad_type", adType)
        .add("placement", placement)
        .add("result", "start")
        .add("connection", connectionFlag());
    reportEvent(engine(), "video_ads_started", p);
}

void GameSetUpManager::reportWatch(const std::string& adType, const std::string& placement,
                                   const std::string& result) {
    if (!engine().services.analytics) return;
    AnalyticsParams p;
    // Without a level scene there are no level parameters to begin with: skip the report
    // rather than send one of a different shape.
    if (!levelBasicReport(p)) return;
    // Added after levelBasicReport, which assigns the whole of p and would wipe anything put in
    // earlier.
    p.add("ad_type", adType)
        .add("placement", placement)
        .add("result", result)
        .add("connection", connectionFlag());
    reportEvent(engine(), "video_ads_watch", p);
}

}  // namespace kr
