/*
 * Launches the real set-up scene against scripted services and checks how the ad manager starts
 * them, moves on to the level and decides when an ad may be shown. A test usually goes through
 * reachLevel(), which plays the social SDK's report and then the ad service's readiness, and then
 * moves time and fires ad callbacks by hand. Two clocks matter: engine steps drive game time, used
 * for pacing and retries, while the manual clock drives wall time, used for the age of the first
 * launch. Outcomes are read from the recorded calls, the analytics events and the manager's own
 * fields.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_system.h"
#include "level/GameManager.h"
#include "monetization/GameSetUpManager.h"
#include "monetization/ad_config.h"
#include "scenes/setup_scene.h"
#include "tests/level/bare_game_manager.h"
#include "tests/monetization/ad_fakes.h"

using namespace kr;
using namespace kr::test;

namespace {

// Settings, recorders and clock belong to the fixture, not to the engine, so they live on when
// start() is called again. That is what makes a second call a relaunch with stored data, but
// recorded ad calls also carry over.
struct AdFlow : ::testing::Test {
    MemorySettingsStore settings;
    RecordingAnalytics analytics;
    ScriptedAds ads;
    ScriptedSocial social;
    ManualClock clock;
    SystemReachability net;
    // Declared last so that it is destroyed first, while the services it holds pointers to still
    // exist.
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        // Fixes the "connection" value at 1 whatever network the test machine has.
        net.setOverride(true);
        start();
    }

    // A launch of the game: the real set-up scene, then a level scene with a GameManager.
    void start() {
        Services sv;
        sv.settings = &settings;
        sv.analytics = &analytics;
        sv.ads = &ads;
        sv.social = &social;
        sv.clock = &clock;
        sv.reachability = &net;
        engine = std::make_unique<Engine>(sv);
        // Reads the engine through the fixture, so after a relaunch the load times follow the new
        // engine's game time.
        ads.clock = [this] { return engine->time.gameTime(); };
        // The order of adding gives the index: SetUp is 0 and Level is 1, the numbers the tests
        // compare with activeSceneIndex().
        engine->addScene("SetUp", buildSetUpScene);
        engine->addScene("Level", [](Scene& s) { kr::test::addBareGameManager(s); });
        engine->openScene(0);
    }
    GameSetUpManager& manager() { return *GameSetUpManager::Instance; }
    void step(float dt) { engine->step(dt); }
    // Social SDK reports back, the level scene loads, the ad service becomes ready.
    void reachLevel() {
        // Must be set before onDone(): with it still false the level loads all the same, but the
        // app is not activated.
        social.ready = true;
        social.onDone();
        // The scene change needs a step to happen. Without it onReady() would arrive in the set-up
        // scene, where banner loads are not reported.
        step(0.02f);
        ads.onReady();
        analytics.clear();  // the level scene's own load events ("tutorial") are not the ad flow's
    }
    // Steps of at most dt, the last one shortened to land on t: from 0.02 to 10 that is nine steps
    // of 1 and one of 0.98. The small tolerance keeps rounding from adding a tiny extra step, and
    // a time already passed does nothing.
    void runTo(double t, float dt = 1.f) {
        while (engine->time.gameTime() + 1e-9 < t)
            step(float(std::min<double>(dt, t - engine->time.gameTime())));
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> out;
        for (auto& e : analytics.events()) out.push_back(e.name);
        return out;
    }
};

}  // namespace

TEST_F(AdFlow, CreationRecordsFirstLaunchStartsServicesAndLoadsLevelWhenSocialReports) {
    ASSERT_EQ(GameSetUpManager::Instance,
              engine->activeScene().findComponents<GameSetUpManager>().at(0));
    EXPECT_EQ(settings.getString(keys::FirstTimePlayTime, "0"), formatDateTime(clock.nowUtc()));
    EXPECT_EQ(engine->time.targetFrameRate, 300);
    EXPECT_TRUE(ads.initialised);
    EXPECT_EQ(ads.sdkKey, sdkKey());
    EXPECT_TRUE(isSdkKeyForm(ads.sdkKey));
    EXPECT_TRUE(isAdUnitForm(manager().adUnitId_Interstitials));
    EXPECT_TRUE(isAdUnitForm(manager().adUnitId_Rewarded_Ads));
    EXPECT_TRUE(isAdUnitForm(manager().bannerAdUnitId));
    EXPECT_EQ(engine->activeSceneIndex(), 0);

    reachLevel();
    EXPECT_EQ(engine->activeSceneIndex(), 1);
    EXPECT_TRUE(social.activated);
    // Kept across the load: the same instance lives in the kept scene.
    EXPECT_EQ(&GameSetUpManager::Instance->scene(), &engine->persistentScene());
    // The whole list is compared, so the order counts: callbacks go in before the first load, and
    // the banner is created before it is coloured and shown.
    EXPECT_EQ(ads.calls,
              (std::vector<std::string>{"setCallbacks", "loadRewarded", "loadInterstitial",
                                        "createBanner", "setBannerBackground", "showBanner"}));

    // A second launch keeps the first launch time.
    std::string first = settings.getString(keys::FirstTimePlayTime, "0");
    // Moves wall time on, so a first launch time written anew would differ from the stored one.
    clock.advance(5000);
    start();
    EXPECT_EQ(settings.getString(keys::FirstTimePlayTime, "0"), first);
}

TEST_F(AdFlow, SocialFailureStillLoadsTheLevel) {
    // Reported with ready left false, which is how the fake plays a failed start.
    social.onDone();  // not initialised
    step(0.02f);
    EXPECT_EQ(engine->activeSceneIndex(), 1);
    EXPECT_FALSE(social.activated);
}

TEST_F(AdFlow, HiddenGameStopsTime) {
    social.onVisibility(false);
    EXPECT_EQ(engine->time.timeScale, 0.f);
    social.onVisibility(true);
    EXPECT_EQ(engine->time.timeScale, 1.f);
}

TEST_F(AdFlow, UnreadableOrFutureFirstLaunchTimeIsStartedOver) {
    // One value that is no date and one that lies 400 days ahead. Both would leave the age of the
    // first launch useless for the gate, so each start replaces them with the current time.
    for (std::string damaged :
         {std::string("31.12.2025 späť"), formatDateTime(clock.nowUtc() + 86400 * 400)}) {
        settings.setString(keys::FirstTimePlayTime, damaged);
        start();
        EXPECT_EQ(settings.getString(keys::FirstTimePlayTime, "0"), formatDateTime(clock.nowUtc()))
            << damaged;
    }
    // A readable past time is kept as it is.
    std::string past = formatDateTime(clock.nowUtc() - 3600);
    settings.setString(keys::FirstTimePlayTime, past);
    start();
    EXPECT_EQ(settings.getString(keys::FirstTimePlayTime, "0"), past);
}

// One row of the gate's decision table: four inputs, the ad's readiness and what must come out.
struct GateCase {
    int showRateUs;
    double wallSeconds;  // since the first launch
    double gameSeconds;  // of this launch, at the level end
    bool won;
    bool ready;
    // False in the rows where the rate-us dialog takes the ad's place. True does not mean an ad
    // was shown: it is also expected when the gate is closed or no ad is ready.
    bool expectReturn;
    std::vector<std::string> expectEvents;
    bool expectShown;
};

// Readable and the same in every build: the case's inputs.
std::string gateName(const GateCase& c) {
    // Built from letters and digits only, as test names require. The casts drop fractions and the
    // expectations are left out, so two rows need different inputs to get different names.
    return "RateUs" + std::to_string(c.showRateUs) + "At" +
           std::to_string((long long)c.wallSeconds) + "s" +
           std::to_string((long long)c.gameSeconds) + "s" + (c.won ? "Won" : "Lost") +
           (c.ready ? "" : "NotReady");
}
// Lets the test framework print a failing row by its name instead of its raw bytes.
void PrintTo(const GateCase& c, std::ostream* os) { *os << gateName(c); }

struct Gate : AdFlow, ::testing::WithParamInterface<GateCase> {};

TEST_P(Gate, Branches) {
    const GateCase& c = GetParam();
    settings.setInt(keys::ShowRateUs, c.showRateUs);
    reachLevel();
    // Game time since the launch, including the short step in reachLevel(). The 50 s steps only
    // save frames.
    runTo(c.gameSeconds, 50.f);
    // The manual clock stood still since the first launch was recorded, so this amount is exactly
    // its age.
    clock.advance(std::time_t(c.wallSeconds));
    ads.interstitialReady = c.ready;
    analytics.clear();

    EXPECT_EQ(manager().DisplayIntertialAds(c.won), c.expectReturn);
    EXPECT_EQ(eventNames(), c.expectEvents);
    EXPECT_EQ(ads.count("showInterstitial"), c.expectShown ? 1 : 0);
    // The result is stored in every branch, also when nothing is shown, because a later close
    // callback picks its placement from it.
    EXPECT_EQ(manager().hasWon, c.won);
}

// What a display call reports by itself. The watch event is missing because it waits for the close
// callback.
const std::vector<std::string> kShown = {"video_ads_available", "video_ads_started"};
const std::vector<std::string> kNotReady = {"video_ads_available"};

// The limits are strict, which the rows show in pairs: 120 s of wall time blocks and 121 does not,
// 300 s of game time is too short for the dialog and 301 is enough, 86400 s still gives an ad and
// 86401 the dialog. A lost level skips the dialog and goes straight to the ad. The stored value 7
// acts like 2.
INSTANTIATE_TEST_SUITE_P(AdFlow, Gate,
                         ::testing::Values(
                             // Within 120 s of the first launch nothing happens at all.
                             GateCase{0, 120, 400, true, true, true, {}, false},
                             GateCase{0, 120, 400, false, true, true, {}, false},
                             // Rate-us after a win once 120 s and 300 s of game time have passed.
                             GateCase{0, 121, 301, true, true, false, {}, false},
                             GateCase{0, 121, 301, false, true, true, kShown, true},
                             GateCase{0, 121, 300, true, true, true, kShown, true},
                             // Closed once: only after a day.
                             GateCase{1, 86400, 400, true, true, true, kShown, true},
                             GateCase{1, 86401, 400, true, true, false, {}, false},
                             GateCase{1, 86401, 200, true, false, true, kNotReady, false},
                             // Answered: never again.
                             GateCase{2, 1e7, 400, true, false, true, kNotReady, false},
                             GateCase{7, 1e7, 400, true, true, true, kShown, true}),
                         [](const auto& info) { return gateName(info.param); });

TEST_F(AdFlow, PacingKeepsFortySecondsBetweenAds) {
    settings.setInt(keys::ShowRateUs, 2);
    reachLevel();
    ads.interstitialReady = true;
    // Pacing counts from the moment the ad service became ready, not from the launch.
    double readyAt = engine->time.gameTime();
    runTo(readyAt + 40);
    EXPECT_TRUE(manager().DisplayIntertialAds(true));
    EXPECT_TRUE(analytics.events().empty());  // exactly 40 s: still paced
    runTo(readyAt + 41);
    EXPECT_TRUE(manager().DisplayIntertialAds(true));
    EXPECT_EQ(ads.count("showInterstitial"), 1);
    double shownAt = engine->time.gameTime();
    // Despite its name the field holds the game time of the last ad, not the time elapsed since.
    EXPECT_FLOAT_EQ(manager().timeSinceLastVideo, float(shownAt));

    // The fake cleared this on the show. Without it the next attempt would be held back by a
    // missing ad rather than by the pacing under test.
    ads.interstitialReady = true;
    runTo(shownAt + 30);
    EXPECT_TRUE(manager().DisplayIntertialAds(false));
    EXPECT_EQ(ads.count("showInterstitial"), 1);
    runTo(shownAt + 41);
    // A paced call reports nothing, so the four calls leave two events of each kind: the first
    // pair from the win, the second from this loss, hence "ad_on_replay" below.
    EXPECT_TRUE(manager().DisplayIntertialAds(false));
    EXPECT_EQ(ads.count("showInterstitial"), 2);

    auto started = analytics.named("video_ads_started");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(itemsOf(started[0].params), (Expected{{"ad_type", "interstitial"},
                                                    {"placement", "ad_on_continue_to_next_level"},
                                                    {"result", "start"},
                                                    {"connection", 1}}));
    auto available = analytics.named("video_ads_available");
    EXPECT_EQ(itemsOf(available[1].params), (Expected{{"ad_type", "interstitial"},
                                                      {"placement", "ad_on_replay"},
                                                      {"result", "success"},
                                                      {"connection", 1}}));
    EXPECT_EQ(analytics.flushes(), int(analytics.events().size()));
}

TEST_F(AdFlow, LoadFailuresBackOffAndSuccessResets) {
    reachLevel();
    // Reports a failure, steps the game until a new load is recorded and keeps the time between
    // the two, n times over. The list is taken by reference, since its growth is what ends the
    // wait. Delays are measured to the half second of the steps.
    auto delaysAfterFailures = [&](std::vector<double>& loads, auto fail, int n) {
        std::vector<double> delays;
        for (int i = 0; i < n; ++i) {
            size_t before = loads.size();
            double failedAt = engine->time.gameTime();
            fail();
            while (loads.size() == before) step(0.5f);
            delays.push_back(loads.back() - failedAt);
        }
        return delays;
    };
    // Doubles from 2 and stops at 64: the sixth failure reaches the cap and the seventh stays
    // there, though the attempt count goes on to 7.
    const std::vector<double> expected = {2, 4, 8, 16, 32, 64, 64};
    auto failInterstitial = [&] {
        ads.cb.interstitialLoadFailed(manager().adUnitId_Interstitials, -1);
    };
    EXPECT_EQ(delaysAfterFailures(ads.interstitialLoadTimes, failInterstitial, 7), expected);
    EXPECT_EQ(manager().retryAttempt_Interstitials, 7);
    ads.cb.interstitialLoaded(manager().adUnitId_Interstitials);
    EXPECT_EQ(manager().retryAttempt_Interstitials, 0);
    // After a successful load the first delay is 2 again, not 64.
    EXPECT_EQ(delaysAfterFailures(ads.interstitialLoadTimes, failInterstitial, 1),
              std::vector<double>{2});

    auto failRewarded = [&] { ads.cb.rewardedLoadFailed(manager().adUnitId_Rewarded_Ads, -1); };
    // The rewarded ad keeps its own count, so it starts at 2 whatever the interstitial has been
    // through.
    EXPECT_EQ(delaysAfterFailures(ads.rewardedLoadTimes, failRewarded, 3),
              (std::vector<double>{2, 4, 8}));

    // A display failure reloads at once and leaves the count alone.
    size_t loads = ads.rewardedLoadTimes.size();
    // No step lies between the callback and the check, so the load has to come from within the
    // callback itself.
    ads.cb.rewardedFailedToDisplay(manager().adUnitId_Rewarded_Ads, -2);
    EXPECT_EQ(ads.rewardedLoadTimes.size(), loads + 1);
    EXPECT_EQ(manager().retryAttempt_Rewarded_Ads, 3);
}

// Two to the power of the attempt, with the power held between 0 and 6: 6 gives 64, 1000 gives 64
// as well, and -3 gives 1.
TEST(RetryDelay, DoublesUpToSixtyFour) {
    EXPECT_EQ(GameSetUpManager::RetryDelay(1), 2.f);
    EXPECT_EQ(GameSetUpManager::RetryDelay(6), 64.f);
    EXPECT_EQ(GameSetUpManager::RetryDelay(1000), 64.f);
    EXPECT_EQ(GameSetUpManager::RetryDelay(-3), 1.f);
}

TEST_F(AdFlow, RewardedVideoNotReadyReportsNotAvailableOnly) {
    reachLevel();
    analytics.clear();
    // Set after the level is reached, so only the event under test sees the lost connection and
    // reports 0.
    net.setOverride(false);
    manager().DisplayRewardedVideo();
    ASSERT_EQ(eventNames(), std::vector<std::string>{"video_ads_available"});
    EXPECT_EQ(itemsOf(analytics.events()[0].params), (Expected{{"ad_type", "rewarded"},
                                                               {"placement", "get_x3_coins"},
                                                               {"result", "not_available"},
                                                               {"connection", 0}}));
    EXPECT_EQ(ads.count("showRewarded"), 0);
}

TEST_F(AdFlow, RewardedVideoWatchedOrCanceled) {
    reachLevel();
    // Keeps the last four entries, the ad's own, and drops the level report in front of them. The
    // min stops the iterator from going before the start of a shorter list, which then simply
    // fails the comparison.
    auto watchTail = [&](const AnalyticsEvent& e) {
        auto items = itemsOf(e.params);
        return Expected(items.end() - std::min<size_t>(4, items.size()), items.end());
    };
    const std::string unit = manager().adUnitId_Rewarded_Ads;

    // Reward, then close: one "watched", no "canceled".
    ads.rewardedReady = true;
    // Still within 40 s of the ads becoming ready: a rewarded video is not held back by the
    // interstitial's pacing.
    runTo(10);
    analytics.clear();
    manager().DisplayRewardedVideo();
    EXPECT_EQ(eventNames(), kShown);
    EXPECT_EQ(ads.count("showRewarded"), 1);
    EXPECT_FLOAT_EQ(manager().timeSinceLastVideo, 10.f);
    runTo(15);
    ads.cb.rewardedReward(unit, "coins", 3);
    EXPECT_TRUE(manager().hasReceievedReward);
    ads.cb.rewardedHidden(unit);
    auto watched = analytics.named("video_ads_watch");
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watchTail(watched[0]), (Expected{{"ad_type", "rewarded"},
                                               {"placement", "get_x3_coins"},
                                               {"result", "watched"},
                                               {"connection", 1}}));
    // Moved from 10, when the video was shown, to 15, when it ended, so the next interstitial's
    // wait counts from the end of the video.
    EXPECT_FLOAT_EQ(manager().timeSinceLastVideo, 15.f);

    // Close before the reward: "canceled", and the late reward is still reported.
    ads.rewardedReady = true;
    analytics.clear();
    manager().DisplayRewardedVideo();
    // A new show clears the flag left by the previous video. Otherwise closing this one early
    // would count as watched.
    EXPECT_FALSE(manager().hasReceievedReward);
    ads.cb.rewardedHidden(unit);
    ads.cb.rewardedReward(unit, "coins", 3);
    watched = analytics.named("video_ads_watch");
    // The close has already reported this video when the reward arrives, so one video gives two
    // events here.
    ASSERT_EQ(watched.size(), 2u);
    EXPECT_EQ(std::get<std::string>(*watched[0].params.find("result")), "canceled");
    EXPECT_EQ(std::get<std::string>(*watched[1].params.find("result")), "watched");
}

TEST_F(AdFlow, InterstitialCloseAndBannerLoadsReportWatched) {
    reachLevel();
    analytics.clear();
    // Set directly, without a display call, since the close callback takes its placement from this
    // field.
    manager().hasWon = false;
    ads.cb.interstitialHidden(manager().adUnitId_Interstitials);
    ads.cb.bannerLoaded(manager().bannerAdUnitId);
    ads.cb.bannerLoaded(manager().bannerAdUnitId);
    auto watched = analytics.named("video_ads_watch");
    ASSERT_EQ(watched.size(), 3u);
    EXPECT_EQ(std::get<std::string>(*watched[0].params.find("placement")), "ad_on_replay");
    EXPECT_EQ(std::get<std::string>(*watched[1].params.find("placement")), "always_on_banner");
    EXPECT_EQ(std::get<std::string>(*watched[2].params.find("ad_type")), "banner");
    // One load when the ads became ready and one from the close, which fetches the next ad. The
    // banner callbacks add none.
    EXPECT_EQ(ads.count("loadInterstitial"), 2);
}

TEST_F(AdFlow, BannerLoadOutsideTheLevelSceneIsNotReported) {
    // The social SDK has not reported, so the level scene has not been loaded.
    ads.onReady();  // still in the set-up scene
    ads.cb.bannerLoaded(manager().bannerAdUnitId);
    EXPECT_TRUE(analytics.named("video_ads_watch").empty());
}

TEST(AdConfig, SdkKeySettingOverridesOnlyWithAWellFormedKey) {
    const std::string builtIn = sdkKeyFromSetting(nullptr);
    EXPECT_TRUE(isSdkKeyForm(builtIn));
    // An empty setting counts as no setting, like the null above. A key must have exactly 86
    // characters: the 87 below fall back to the built-in one.
    EXPECT_EQ(sdkKeyFromSetting(""), builtIn);
    const std::string other(86, 'k');
    EXPECT_EQ(sdkKeyFromSetting(other.c_str()), other);
    EXPECT_EQ(sdkKeyFromSetting("not a key; rm -rf /"), builtIn);
    EXPECT_EQ(sdkKeyFromSetting(std::string(87, 'k').c_str()), builtIn);
}

TEST(AdConfig, SdkKeyNeverLoggedInClear) {
    EXPECT_EQ(masked(sdkKey()).find(sdkKey().substr(0, 6)), std::string::npos);
    EXPECT_FALSE(isSdkKeyForm("short"));
    EXPECT_FALSE(isSdkKeyForm(std::string(86, '!')));
    EXPECT_FALSE(isAdUnitForm("FF0D6E9901DD2A7A"));
    EXPECT_EQ(adConfig().storeUrl(), "market://details?id=" + adConfig().packageId);
    // A search from the back limited to position 0 finds the text only at the very start, so this
    // checks the prefix.
    EXPECT_EQ(adConfig().privacyPolicyUrl.rfind("https://", 0), 0u);
}

TEST_F(AdFlow, AlreadyInitialisedSocialSdkLeavesTheStartToThePlayer) {
    social.ready = true;
    // A relaunch: SetUp has already started the game once with the SDK not ready, and only this
    // second start finds it initialised.
    start();
    EXPECT_TRUE(social.activated);
    // A full second of frames, enough to show that no scene change is pending.
    for (int i = 0; i < 10; ++i) step(0.1f);
    EXPECT_EQ(engine->activeSceneIndex(), 0);
    auto* button = findWidget<UIButton>(*engine, "StartButton");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->press());
    // As with the automatic start, the scene changes on the step after the request.
    step(0.02f);
    EXPECT_EQ(engine->activeSceneIndex(), 1);
}
