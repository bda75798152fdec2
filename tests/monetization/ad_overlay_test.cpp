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
