#pragma once
// The one component that talks to the ad service and the social SDK. Lives in the set-up
// scene, survives every scene load, and is reached through Instance.
#include <cstdint>
#include <string>

#include "engine/scene/component.h"

namespace kr {

class AnalyticsParams;

class GameSetUpManager : public Component {
  public:
    GameSetUpManager();
    ~GameSetUpManager() override;

    static GameSetUpManager* Instance;

    std::string adUnitId_Interstitials;
    std::string adUnitId_Rewarded_Ads;
    int32_t retryAttempt_Interstitials = 0;
    int32_t retryAttempt_Rewarded_Ads = 0;
    std::string bannerAdUnitId;
    float timeSinceLastVideo = 0;  // game time of the last ad moment
    float timeSinceGameStart = 0;  // game time at the start of this launch
    bool hasWon = false;
    bool hasReceievedReward = false;

    void onCreate() override;

    // The interstitial gate: false only when the rate-us dialog was opened instead.
    bool DisplayIntertialAds(bool hasWon);
    void DisplayRewardedVideo();
    void LoadInterstitial();
    void LoadRewardedAd();
    void OpenLevel();
    void InitCallback();
    void OnHideGame(bool isGameShown);
    void OnAdServiceInitialized();

    void OnRewardedAdLoadedEvent(const std::string& adUnitId);
    void OnRewardedAdFailedEvent(const std::string& adUnitId, int errorCode);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId);
    void OnRewardedAdClickedEvent(const std::string& adUnitId);
    void OnRewardedAdDismissedEvent(const std::string& adUnitId);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const std::string& label,
                                         int amount);
    void OnInterstitialLoadedEvent(const std::string& adUnitId);
    void OnInterstitialFailedEvent(const std::string& adUnitId, int errorCode);
    void InterstitialFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
    void OnInterstitialDismissedEvent(const std::string& adUnitId);
    void OnInterstitialDisplayedEvent(const std::string& adUnitId);
    void OnBannerAdLoadedEvent(const std::string& adUnitId);

    // Seconds until the next reload after `failures` load failures in a row: 2^min(6, n).
    static float RetryDelay(int32_t failures);

  private:
    // A rewarded video covers the screen; its reward's message waits for it to close.
    bool rewardedOnScreen_ = false;
    bool rewardNoticeDue_ = false;
    void showRewardNotice();

    // Calls into the loaded level scene's GameManager (the component on its main camera);
    // each does nothing and answers false while another scene is showing.
    bool levelOpenRateUs();
    bool levelNotify(const std::string& text);
    bool levelRewardedVideoBonus();
    bool levelBasicReport(AnalyticsParams& out);

    float gameNow() const;
    // Wall-clock seconds since the stored first launch; nullopt-like -1 when unreadable.
    double secondsSinceFirstLaunch();
    void reportAvailable(const std::string& adType, const std::string& placement, bool ready);
    void reportStarted(const std::string& adType, const std::string& placement);
    void reportWatch(const std::string& adType, const std::string& placement,
                     const std::string& result);
    int32_t connectionFlag();
    std::string interstitialPlacement() const;
    void log(const std::string& line) const;
};

}  // namespace kr
