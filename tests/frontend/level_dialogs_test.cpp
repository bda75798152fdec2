/*
 * Drives the level's dialogs from tap to result: consent, the settings switches, rating, popup
 * messages, the shop button, the video reward and the hero's costume. A test puts its settings in
 * the store, calls launch(), then taps or calls GameManager, and compares what is on screen with
 * what the store holds and what the recorded services were told. NeedToShowGDPR stored as 1
 * beforehand keeps the consent screen closed.
 */
#include <cmath>

#include "core/settings_keys.h"
#include "engine/render/figure_renderer.h"
#include "engine/ui/ui_image.h"
#include "monetization/DisableButton.h"
#include "monetization/ad_config.h"
#include "tests/frontend/level_dialogs_fixture.h"
#include "tests/services/temp_dir.h"

using namespace kr;
using namespace kr::test;

namespace {

struct Dialogs : LevelDialogsFixture {};

}  // namespace

TEST_F(Dialogs, FreshInstallIsAudibleAndAsksForConsentUntilAccepted) {
    launch();
    EXPECT_EQ(engine->activeSceneIndex(), 1);
    EXPECT_EQ(engine->masterVolume, 1.f);
    EXPECT_TRUE(haptics.enabled());
    EXPECT_TRUE(shown("GDPRScreen"));
    // Consent was not given yet, so a relaunch on the same store has to ask again.
    launch();
    EXPECT_TRUE(shown("GDPRScreen"));

    tap("PrivacyPolicy");
    EXPECT_EQ(urls.requested, std::vector<std::string>{adConfig().privacyPolicyUrl});
    tap("AcceptGDPR");
    EXPECT_FALSE(shown("GDPRScreen"));
    // The key reads against its name: accepting writes 1, and 1 keeps the screen away.
    EXPECT_EQ(stored(keys::NeedToShowGDPR), 1);
    launch();
    EXPECT_FALSE(shown("GDPRScreen"));
}

TEST_F(Dialogs, SwitchesPersistAcrossARestartOfTheSqliteStore) {
    test::TempDir dir;
    store = std::make_unique<SqliteSettingsStore>(dir.path());
    store->setInt(keys::NeedToShowGDPR, 1);
    launch();
    tap("SettingsButton");
    ASSERT_TRUE(shown("SettingsPanel"));
    EXPECT_FALSE(shown("SoundSwitchOff"));
    EXPECT_FALSE(shown("VibrationSwitchOff"));
    tap("SoundSwitch");
    tap("VibrationSwitch");
    // The default of 1 matters: if the switch had not written its key, this would read 1 and fail.
    EXPECT_EQ(stored(keys::Volume, 1), 0);
    EXPECT_EQ(stored(keys::Vibrate, 1), 0);
    EXPECT_TRUE(shown("SoundSwitchOff"));
    EXPECT_TRUE(shown("VibrationSwitchOff"));
    EXPECT_EQ(engine->masterVolume, 0.f);
    EXPECT_FALSE(haptics.enabled());
    tap("CloseSettings");
    EXPECT_FALSE(shown("SettingsPanel"));

    // Restart: a new process would open the same file.
    engine.reset();
    store = std::make_unique<SqliteSettingsStore>(dir.path());
    // The recorder outlives the engine, so it is switched on by hand; finding it off after the
    // launch then proves that the stored Vibrate was applied.
    haptics.setEnabled(true);
    launch();
    EXPECT_EQ(engine->masterVolume, 0.f);
    EXPECT_FALSE(haptics.enabled());
    tap("SettingsButton");
    EXPECT_TRUE(shown("SoundSwitchOff"));
    tap("SoundSwitch");
    EXPECT_EQ(stored(keys::Volume, 1), 1);
    EXPECT_FALSE(shown("SoundSwitchOff"));
    EXPECT_EQ(engine->masterVolume, 1.f);
    // The store is a fixture member and would outlive dir, a local, so engine and store are let go
    // before the directory is.
    engine.reset();
    store.reset();
}

// Only 1 counts as on. The switch goes by that on/off reading and not by arithmetic on the number:
// 7 counts as off, so one tap stores 1.
TEST_F(Dialogs, OddStoredSwitchValuesCountAsOffAndHeal) {
    store->setInt(keys::Volume, 7);
    store->setInt(keys::Vibrate, -3);
    launch();
    EXPECT_EQ(engine->masterVolume, 0.f);
    EXPECT_FALSE(haptics.enabled());
    tap("AcceptGDPR");
    tap("SettingsButton");
    EXPECT_TRUE(shown("SoundSwitchOff"));
    tap("SoundSwitch");
    EXPECT_EQ(stored(keys::Volume), 1);
    EXPECT_EQ(engine->masterVolume, 1.f);
}

TEST_F(Dialogs, RatingStoresReportsAndOpensTheStoreOnlyForFive) {
    store->setInt(keys::NeedToShowGDPR, 1);
    launch();
    gm().OpenRateUs();
    frame();
    tap("RateConfirm");
    EXPECT_EQ(popup(), "Choose a star value");
    EXPECT_TRUE(shown("RateUsDialog"));
    // The message leaves the stars it asks for in sight.
    UiRect message = screenRectOf(*engine, *obj("Notification").getComponent<UIImage>());
    for (int i = 1; i <= 5; ++i) {
        UiRect star =
            screenRectOf(*engine, *findWidget<UIButton>(*engine, "Star" + std::to_string(i)));
        // Compares heights only: the message lies wholly above or below each star, and touching
        // edges are allowed.
        EXPECT_TRUE(message.max.y <= star.min.y || message.min.y >= star.max.y) << i;
    }
    tap("Star5");
    tap("Star4");
    // The last star tapped is the rating, so going from 5 down to 4 has to put the fifth star out.
    EXPECT_TRUE(shown("StarLit4"));
    EXPECT_FALSE(shown("StarLit5"));
    tap("RateConfirm");
    EXPECT_FALSE(shown("RateUsDialog"));
    // A rating stores 2 in one step, the same value that two closes without a rating reach.
    EXPECT_EQ(stored(keys::ShowRateUs), 2);
    EXPECT_EQ(popup(), "Thanks for rating");
    EXPECT_TRUE(urls.requested.empty());
    auto rated = analytics.named("rate_us");
    ASSERT_EQ(rated.size(), 1u);
    EXPECT_EQ(itemsOf(rated[0].params),
              (Expected{{"show_reason", "new_player"}, {"rate_result", 4}}));

    // A direct call opens the dialog even with 2 stored.
    gm().OpenRateUs();
    frame();
    tap("Star5");
    tap("RateConfirm");
    EXPECT_EQ(urls.requested, std::vector<std::string>{adConfig().storeUrl()});
    EXPECT_EQ(itemsOf(analytics.named("rate_us").back().params),
              (Expected{{"show_reason", "new_player"}, {"rate_result", 5}}));
}

TEST_F(Dialogs, ClosingTwiceWithoutRatingEndsTheQuestion) {
    store->setInt(keys::NeedToShowGDPR, 1);
    launch();
    // Each close adds one to ShowRateUs, 0 to 1 to 2, and is reported with a rate_result of 0.
    for (int i = 0; i < 2; ++i) {
        gm().OpenRateUs();
        frame();
        tap("RateClose");
        EXPECT_FALSE(shown("RateUsDialog"));
    }
    EXPECT_EQ(stored(keys::ShowRateUs), 2);
    auto closed = analytics.named("rate_us");
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(itemsOf(closed[1].params),
              (Expected{{"show_reason", "new_player"}, {"rate_result", 0}}));

    // The count stays put at the top of the int range, where adding one more would overflow.
    store->setInt(keys::ShowRateUs, INT32_MAX);
    gm().CloseRateUs();
    EXPECT_EQ(stored(keys::ShowRateUs), INT32_MAX);
}

TEST_F(Dialogs, SecondMessageReplacesTheTextAndRestartsThePopup) {
    store->setInt(keys::NeedToShowGDPR, 1);
    launch();
    // The second message comes 1 s after the first. The popup must still be up 1 s after the
    // second and gone 2 s after it, so its time runs from the latest message.
    gm().Notify("first");
    run(1.0f);
    gm().Notify("second");
    run(1.0f);
    EXPECT_EQ(popup(), "second");
    run(1.0f);
    EXPECT_EQ(popup(), "");
}

TEST_F(Dialogs, ShopButtonAndItsMark) {
    // 249 and 250 sit on either side of the mark's threshold; 250 itself already shows it.
    for (int coins : {249, 250}) {
        store->setInt(keys::NeedToShowGDPR, 1);
        store->setInt(keys::Coins, coins);
        launch();
        EXPECT_EQ(shown("CostumeMark"), coins >= 250) << coins;
    }
    tap("ShopButton");
    EXPECT_EQ(engine->activeSceneIndex(), 2);
    tap("BackButton");
    EXPECT_EQ(engine->activeSceneIndex(), 1);
    // Only launch() opens the set-up scene, so the instance made there has to survive the trip to
    // the shop and back.
    EXPECT_TRUE(GameSetUpManager::Instance);
}

struct Rewards : LevelDialogsFixture {
    void SetUp() override {
        store->setInt(keys::NeedToShowGDPR, 1);
        // Set before launch(), because buildLevel() reads it while the scene is built. The win
        // screen is then shown by hand, as no level is played here.
        enemies = 7;
        launch();
        obj("WinScreen").setActive(true);
    }
};

TEST_F(Rewards, PaysThreeCoinsPerEnemyOncePerLevelScene) {
    // 7 enemies at 3 coins each make 21.
    EXPECT_EQ(findWidget<UILabel>(*engine, "BonusCoinsText")->text, "+21$");
    store->setInt(keys::Coins, 10);

    // Nothing ready: the message, and the button still works afterwards.
    tap("RewardButtonWin");
    EXPECT_EQ(popup(), "Connect to Internet");
    EXPECT_EQ(ads.count("showRewarded"), 0);
    ads.rewardedReady = true;
    tap("RewardButtonWin");
    EXPECT_EQ(ads.count("showRewarded"), 1);

    haptics.clear();
    const std::string unit = GameSetUpManager::Instance->adUnitId_Rewarded_Ads;
    ads.cb.rewardedReward(unit, "coins", 1);
    // 10 + 21 = 31: the level's own bonus is added to the balance stored at that moment, and the
    // amount of 1 passed by the ad callback does not count.
    EXPECT_EQ(stored(keys::Coins), 31);
    // The message waits for the video to close.
    EXPECT_NE(popup(), "Enjoy your Reward");
    ads.cb.rewardedHidden(unit);
    EXPECT_EQ(popup(), "Enjoy your Reward");
    EXPECT_TRUE(gm().rewardReceived());
    for (auto* b : gm().DisableVideoPlayForRewardButtons)
        EXPECT_EQ(b->object().getComponent<UIButton>()->color, b->color);

    // The celebration first, then a coin every 0.1 s with a haptic each.
    EXPECT_TRUE(shown("BonusCelebration"));
    EXPECT_TRUE(shown("BonusCoin0"));
    EXPECT_FALSE(shown("BonusCoin1"));
    frame(0.1f);
    EXPECT_TRUE(shown("BonusCoin1"));
    // With the frame before it this makes 0.6 s. Coins 0 to 4 start at 0, 0.1, 0.2, 0.3 and 0.4 s,
    // hence five haptics since the clear.
    run(0.5f);
    EXPECT_TRUE(shown("BonusCoin4"));
    EXPECT_EQ(haptics.played().size(), 5u);

    // Once only: the button and a repeated reward both answer with the message.
    ads.rewardedReady = true;
    // A video is ready again, so the unchanged count of 1 comes from the collected reward and not
    // from a lack of ads.
    tap("RewardButtonWin");
    EXPECT_EQ(popup(), "Reward already collected");
    EXPECT_EQ(ads.count("showRewarded"), 1);
    ads.cb.rewardedReward(GameSetUpManager::Instance->adUnitId_Rewarded_Ads, "coins", 1);
    EXPECT_EQ(stored(keys::Coins), 31);

    // A new level scene offers it again.
    engine->reloadActiveScene();
    frame();
    // The collected flag belongs to the scene's GameManager, so the reload starts it at false.
    EXPECT_FALSE(gm().rewardReceived());
}

TEST_F(Dialogs, GateOpensTheRateUsDialogAfterAWinAndClosingPostponesItADay) {
    store->setInt(keys::NeedToShowGDPR, 1);
    launch();
    // Both the service clock and the engine's frame time are moved on before the gate is asked.
    clock.advance(121);
    for (int i = 0; i < 301; ++i) frame(1.f);
    GameSetUpManager& gate = *GameSetUpManager::Instance;
    // False here means that the rate-us dialog took the turn; after the close the same call
    // returns true and opens no dialog.
    EXPECT_FALSE(gate.DisplayIntertialAds(true));
    frame();
    EXPECT_TRUE(shown("RateUsDialog"));
    tap("RateClose");
    // One close leaves 1, short of the 2 that ends the question, so it can come back after 86400
    // s, a day.
    EXPECT_EQ(stored(keys::ShowRateUs), 1);
    EXPECT_TRUE(gate.DisplayIntertialAds(true));
    EXPECT_FALSE(shown("RateUsDialog"));
    clock.advance(86400);
    EXPECT_FALSE(gate.DisplayIntertialAds(true));
    frame();
    EXPECT_TRUE(shown("RateUsDialog"));
}

TEST_F(Dialogs, TheLevelHeroWearsTheStoredSkin) {
    store->setInt(keys::NeedToShowGDPR, 1);
    store->setInt(keys::CurrentCar, 4);
    launch();
    EXPECT_TRUE(obj("Costume4").activeSelf());
    for (int k : {0, 1, 2, 3, 5, 6, 7})
        EXPECT_FALSE(obj("Costume" + std::to_string(k)).activeSelf()) << k;
    // The hat tells the skins apart: the crown's gold, then the classic's brown topknot.
    auto hat = [&] {
        // EXPECT_TRUE does not leave the lambda, so the pointer is tested again before use. The
        // colour is returned by value because the next launch destroys this figure.
        auto* figure = gm().Player->child(0)->getComponent<FigureRenderer>();
        EXPECT_TRUE(figure);
        if (figure)
            for (const auto& p : figure->pieces)
                if (p.joint == Head && p.material) return p.material->color;
        return Color{};
    };
    Color crowned = hat();

    store->setInt(keys::CurrentCar, 0);
    launch();
    Color classic = hat();
    // Sums the differences of the three channels, so a change in any of them can tell the hats
    // apart.
    EXPECT_GT(std::abs(crowned.r - classic.r) + std::abs(crowned.g - classic.g) +
                  std::abs(crowned.b - classic.b),
              0.5f);
}
