// The full-screen ads and the banner as the player sees them, on the local ad simulator.
#include "core/settings_keys.h"
#include "tests/frontend/level_dialogs_fixture.h"

using namespace kr;
using namespace kr::test;

namespace {

struct Overlay : LevelDialogsFixture {
    void SetUp() override {
        AdSimulatorOptions o;
        o.rewardAfter = 2;
        o.closeAfter = 1;
        o.bannerRefresh = 0;
        simulator = std::make_unique<AdSimulator>(o, [](const std::string&) {});
        store->setInt(keys::NeedToShowGDPR, 1);
        enemies = 2;
        launch();
    }
};

}  // namespace

TEST_F(Overlay, BannerStripAndRewardedVideoWatchedToItsReward) {
    EXPECT_TRUE(shown("AdBanner"));
    EXPECT_FALSE(shown("AdFullScreen"));
    EXPECT_EQ(analytics.named("video_ads_watch").size(), 1u);  // the banner's load

    obj("LoseScreen").setActive(true);
    tap("RewardButtonLose");
    EXPECT_TRUE(shown("AdFullScreen"));
    EXPECT_TRUE(shown("AdClose")) << "a rewarded video may be closed early, forgoing its reward";
    EXPECT_EQ(findWidget<UILabel>(*engine, "AdInfo")->text, "Reward in 2 s");
    EXPECT_EQ(findWidget<UILabel>(*engine, "AdHint")->text, "Closing now gives no reward");
    // The overlay covers the game: a tap on the reward button underneath does nothing.
    tap("RewardButtonLose");
    EXPECT_EQ(analytics.named("video_ads_available").size(), 1u);

    run(2.2f);
    EXPECT_EQ(stored(keys::Coins), 6);
    EXPECT_EQ(findWidget<UILabel>(*engine, "AdHint")->text, "");
    EXPECT_TRUE(shown("AdClose"));
    tap("AdClose");
    frame();
    EXPECT_FALSE(shown("AdFullScreen"));
    auto watched = analytics.named("video_ads_watch");
    ASSERT_EQ(watched.size(), 2u);
    EXPECT_EQ(std::get<std::string>(*watched[1].params.find("result")), "watched");
    EXPECT_TRUE(analytics.named("video_ads_watch").back().params.find("level_number"));
}

TEST_F(Overlay, InterstitialCoversTheGameUntilClosed) {
    store->setInt(keys::ShowRateUs, 2);
    run(41);  // pacing: 40 s after the ad service became ready
    ASSERT_TRUE(GameSetUpManager::Instance->DisplayIntertialAds(true));
    frame();
    EXPECT_TRUE(shown("AdFullScreen"));
    EXPECT_EQ(findWidget<UILabel>(*engine, "AdTitle")->text, "Advertisement");
    run(1.1f);
    tap("AdClose");
    frame();
    EXPECT_FALSE(shown("AdFullScreen"));
    auto watched = analytics.named("video_ads_watch");
    ASSERT_FALSE(watched.empty());
    EXPECT_EQ(std::get<std::string>(*watched.back().params.find("placement")),
              "ad_on_continue_to_next_level");
}

// The reward is paid while the video still covers the screen (or, with a service that holds it
// until the video closes, after): either way its message is seen once the video has closed.
struct RewardNotice : Overlay, ::testing::WithParamInterface<bool> {
    void SetUp() override {
        AdSimulatorOptions o;
        o.rewardAfter = 2;
        o.bannerRefresh = 0;
        o.rewardAfterClose = GetParam();
        simulator = std::make_unique<AdSimulator>(o, [](const std::string&) {});
        store->setInt(keys::NeedToShowGDPR, 1);
        enemies = 2;
        launch();
    }
};

TEST_P(RewardNotice, EnjoyYourRewardShowsOnceTheVideoHasClosed) {
    obj("WinScreen").setActive(true);
    tap("RewardButtonWin");
    ASSERT_TRUE(shown("AdFullScreen"));
    run(2.2f);
    EXPECT_EQ(stored(keys::Coins), GetParam() ? 0 : 6);  // paid at once unless held back
    EXPECT_NE(popup(), "Enjoy your Reward");             // nobody could see it under the video
    run(3.f);
    tap("AdClose");
    frame();
    ASSERT_FALSE(shown("AdFullScreen"));
    run(0.2f);
    EXPECT_EQ(stored(keys::Coins), 6);
    EXPECT_EQ(popup(), "Enjoy your Reward");
}
INSTANTIATE_TEST_SUITE_P(Overlay, RewardNotice, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "RewardAfterClose" : "RewardDuringVideo");
                         });
