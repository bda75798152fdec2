// The paid bonus on the real level scene: coins fly from the hero to the counter once the video
// is gone, the counter stays in front of the result panel, the button reads "Collected".
#include "scenes/reward_look.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_image.h"
#include "tests/level/level_fixture.h"
#include "tests/monetization/ad_fakes.h"

namespace kr::test {
namespace {

// An ad service whose full-screen video the test puts up and takes down.
struct VideoAds : ScriptedAds {
    AdOverlay shown;
    const AdOverlay& overlay() const override { return shown; }
};

struct RewardLook : LevelFixture {
    VideoAds ads;
    void SetUp() override {
        LevelFixture::SetUp();
        Services s = engine->services;
        s.ads = &ads;
        engine = std::make_unique<Engine>(s);
        registerScenes(*engine);
    }
    // The level won, its win screen up.
    void winDemo() {
        load(0).StartGame();
        frame();
        gm().EnemyKilled();
        run(3.2f);
        ASSERT_TRUE(gm().ResultSuccessUI->activeInHierarchy());
    }
    std::vector<UIImage*> coins() {
        std::vector<UIImage*> out;
        for (int i = 0; i < 5; ++i)
            out.push_back(findWidget<UIImage>(*engine, "BonusCoin" + std::to_string(i)));
        return out;
    }
};

TEST_F(RewardLook, CoinsFlyToTheCounterOnlyOnceTheVideoIsGone) {
    winDemo();
    ads.shown.kind = AdOverlayKind::Rewarded;
    gm().RewardedVideoBonus();  // granted while the video still shows
    run(1.5f);
    for (UIImage* c : coins()) {
        ASSERT_TRUE(c);
        EXPECT_TRUE(c->visible());   // the bundle's items are out ...
        EXPECT_EQ(c->opacity, 0.f);  // ... but wait behind the video
    }
    ads.shown.kind = AdOverlayKind::None;
    UIImage& icon = widget<UIImage>("CoinIcon");
    const Vec2 counter = screenRectOf(*engine, icon).center();
    run(0.15f);
    UIImage& first = *coins()[0];
    EXPECT_GT(first.opacity, 0.f);
    float early = distance(screenRectOf(*engine, first).center(), counter);
    run(0.3f);
    EXPECT_LT(distance(screenRectOf(*engine, first).center(), counter), early);
    run(1.f);
    for (UIImage* c : coins()) {
        EXPECT_EQ(c->opacity, 0.f);  // landed
        EXPECT_LT(distance(screenRectOf(*engine, *c).center(), counter), 2.f);
    }
    // The counter and the flying coins draw over the result panel.
    auto& panel = *gm().ResultSuccessUI->getComponentInChildren<UIImage>();
    EXPECT_GT(icon.order, panel.order);
    EXPECT_GT(coins()[0]->order, panel.order);
    EXPECT_GT(widget<UILabel>("CoinsCount").order, panel.order);
}

TEST_F(RewardLook, APaidBonusTurnsBothRewardButtonsIntoCollected) {
    winDemo();
    for (const char* name : {"RewardButtonWin", "RewardButtonLose"})
        EXPECT_EQ(widget<UIButton>(name).text, "Watch video");
    gm().RewardedVideoBonus();
    gm().ResultFailureUI->setActive(true);  // as after a later loss in the same scene
    frame();
    for (const char* name : {"RewardButtonWin", "RewardButtonLose"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(widget<UIButton>(name).text, "Collected");
        EXPECT_TRUE(widget<UIButton>(name).interactable);  // a press still answers
    }
    EXPECT_TRUE(widget<UIImage>("RewardButtonWinTick").visible());
    click("RewardButtonWin");
    EXPECT_EQ(widget<UILabel>("NotificationText").text, "Reward already collected");
}

}  // namespace
}  // namespace kr::test
