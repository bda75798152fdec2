// The event catalogue as the analytics service receives it: names, keys, types, order, values.
#include "core/settings_keys.h"
#include "tests/frontend/level_dialogs_fixture.h"

using namespace kr;
using namespace kr::test;

namespace {

// SetUp only fills the store. Each test calls launch() itself, so it can choose the number of
// enemies first.
struct Catalogue : LevelDialogsFixture {
    void SetUp() override {
        store->setInt(keys::NeedToShowGDPR, 1);
        store->setInt(keys::ShowRateUs, 2);  // no rate-us dialog in the way of the gate
    }
    // The seven entries that open a level report. L counts from zero but level_number from one: L
    // = 5 gives number 6, name "5_level" and "easy", while L = 51 gives number 52 and "hard".
    Expected basic(int L, int count) {
        std::string name = L == 0 ? "0_demo" : std::to_string(L) + "_level";
        std::string diff = L <= 5 ? "easy" : L <= 50 ? "medium" : "hard";
        // The top level reports itself as its own number: no wrap to a negative one.
        return {{"level_number", L < INT32_MAX ? L + 1 : L},
                {"level_name", name},
                {"level_type", L == 0 ? "demo" : "normal"},
                {"level_diff", diff},
                {"level_loop", 1},
                {"level_random", 0},
                {"level_count", count}};
    }
    // Takes the first list by value, so a shared tail can be extended repeatedly without changing.
    // The argument order matters because the comparison is ordered.
    static Expected concat(Expected a, const Expected& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

}  // namespace

TEST_F(Catalogue, BasicReportByLevel) {
    launch();
    struct Case {
        int L, count;
    };
    // Pairs on both sides of each limit: 5 and 6 for easy to medium, 50 and 51 for medium to hard.
    // The last two both report number 2147483647, one by adding 1 and one by staying put.
    for (Case c : {Case{0, 0}, Case{5, 3}, Case{6, 3}, Case{50, 12}, Case{51, 12},
                   Case{2147483646, 4}, Case{2147483647, 4}}) {
        // Written after the launch, so the report matches only if it reads the level and count
        // from the store when it is asked for.
        store->setInt(keys::Level, c.L);
        store->setInt(keys::LevelCount, c.count);
        EXPECT_EQ(itemsOf(gm().GetBasicReport()), basic(c.L, c.count)) << "L = " << c.L;
    }
}

// The launch and the reload each load the demo level, which makes two tutorial events.
TEST_F(Catalogue, TutorialOnEveryDemoLoadAndTheBannerBeforeTheFirstStart) {
    launch();
    engine->reloadActiveScene();
    frame();
    auto tutorials = analytics.named("tutorial");
    ASSERT_EQ(tutorials.size(), 2u);
    EXPECT_EQ(itemsOf(tutorials[0].params), (Expected{{"step_name", "01_ParkourFightMove"}}));

    // StartGame has not run yet, so the level report in front of the banner's entries carries a
    // level_count of 0.
    ads.cb.bannerLoaded(GameSetUpManager::Instance->bannerAdUnitId);
    auto banner = analytics.named("video_ads_watch");
    ASSERT_EQ(banner.size(), 1u);
    EXPECT_EQ(itemsOf(banner[0].params), concat(basic(0, 0), {{"ad_type", "banner"},
                                                              {"placement", "always_on_banner"},
                                                              {"result", "watched"},
                                                              {"connection", 1}}));
}

TEST_F(Catalogue, LevelStartAndFinishWithProgressAndTime) {
    enemies = 3;
    launch();
    gm().StartGame();
    auto starts = analytics.named("level_start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(itemsOf(starts[0].params), basic(0, 1));

    // Lost with one of three down after 59.9 s of game time.
    run(59.9f);
    // One kill of three gives 100 / 3 = 33 after dropping the fraction, and 59.9 s is likewise cut
    // to 59, not rounded to 60.
    gm().EnemyKilled();
    gm().PlayerKilled();
    auto finishes = analytics.named("level_finish");
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(
        itemsOf(finishes[0].params),
        concat(basic(0, 1), {{"result", "lose"}, {"continue", 0}, {"time", 59}, {"progress", 33}}));

    // Retry, lost at once with none down; then won.
    run(4);
    gm().ReplayScene();
    gm().StartGame();
    // Each StartGame raises level_count, also when the same level is replayed: 1, then 2, then 3
    // below.
    EXPECT_EQ(itemsOf(analytics.named("level_start").back().params), basic(0, 2));
    gm().PlayerKilled();
    // The kill of the first attempt must not carry over into this one, or progress would be 33
    // again.
    EXPECT_EQ(std::get<int32_t>(*analytics.named("level_finish").back().params.find("progress")),
              0);
    run(4);
    gm().ReplayScene();
    gm().StartGame();
    run(2.5f);
    // The third kill ends the level as a win without a further call: 3 of 3 is 100, and 2.5 s is
    // reported as 2.
    for (int i = 0; i < 3; ++i) gm().EnemyKilled();
    EXPECT_EQ(
        itemsOf(analytics.named("level_finish").back().params),
        concat(basic(0, 3), {{"result", "win"}, {"continue", 0}, {"time", 2}, {"progress", 100}}));
    // One flush for each event, so none is left waiting in a buffer.
    EXPECT_EQ(analytics.flushes(), int(analytics.events().size()));
}

TEST_F(Catalogue, InterstitialAfterAWinCarriesTheNextLevel) {
    launch();
    ads.interstitialReady = true;
    // Two separate waits hold an ad back: wall time since the first launch, passed here by 1000 s,
    // and game time since the ads became ready, passed by the 45 s run below.
    clock.advance(1000);
    gm().StartGame();
    run(45);
    gm().EnemyKilled();  // the demo level's single enemy is not registered here: zero left
    ASSERT_EQ(analytics.named("level_finish").size(), 1u);
    // Drops the level's own events so that the ad events sit at indices 0 to 2.
    analytics.clear();

    ASSERT_TRUE(GameSetUpManager::Instance->DisplayIntertialAds(true));
    // The first two events come from the display call, the third only from this close callback.
    ads.cb.interstitialHidden(GameSetUpManager::Instance->adUnitId_Interstitials);
    std::vector<std::string> names;
    for (auto& e : analytics.events()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"video_ads_available", "video_ads_started",
                                               "video_ads_watch"}));
    Expected tail = {{"ad_type", "interstitial"}, {"placement", "ad_on_continue_to_next_level"}};
    EXPECT_EQ(itemsOf(analytics.events()[0].params),
              concat(tail, {{"result", "success"}, {"connection", 1}}));
    EXPECT_EQ(itemsOf(analytics.events()[1].params),
              concat(tail, {{"result", "start"}, {"connection", 1}}));
    // Only the watch event has the level report in front. The win has already moved the level on
    // to 1, while the count is still that of the one start, hence basic(1, 1).
    EXPECT_EQ(itemsOf(analytics.events()[2].params),
              concat(basic(1, 1), concat(tail, {{"result", "watched"}, {"connection", 1}})));
}

TEST_F(Catalogue, RewardedEventsAroundTheBonus) {
    enemies = 2;
    launch();
    gm().StartGame();
    ads.rewardedReady = true;
    GameSetUpManager::Instance->DisplayRewardedVideo();
    // Reward first, then close: the close must not add a second watch event for a video that has
    // already paid.
    ads.cb.rewardedReward(GameSetUpManager::Instance->adUnitId_Rewarded_Ads, "coins", 1);
    ads.cb.rewardedHidden(GameSetUpManager::Instance->adUnitId_Rewarded_Ads);
    auto watched = analytics.named("video_ads_watch");
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(itemsOf(watched[0].params), concat(basic(0, 1), {{"ad_type", "rewarded"},
                                                               {"placement", "get_x3_coins"},
                                                               {"result", "watched"},
                                                               {"connection", 1}}));
}
