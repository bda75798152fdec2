// The continue button asks the interstitial gate of the set-up scene first: when the gate opens
// the rate-us dialog instead, nothing else happens and the next press asks again.
#include <gtest/gtest.h>

#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_label.h"
#include "level/GameManager.h"
#include "monetization/GameSetUpManager.h"
#include "scenes/game_scenes.h"
#include "scenes/level_scene.h"
#include "tests/monetization/ad_fakes.h"

namespace kr::test {
namespace {

struct ReplayGate : ::testing::Test {
    MemorySettingsStore store;
    ScriptedAds ads;
    ScriptedSocial social;
    ManualClock clock;
    SystemReachability net;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        net.setOverride(true);
        store.setInt(keys::Level, 9);  // its win reaches 10, where the theme index changes
        store.setInt(keys::NeedToShowGDPR, 1);
        Services s;
        s.settings = &store;
        s.ads = &ads;
        s.social = &social;
        s.clock = &clock;
        s.reachability = &net;
        engine = std::make_unique<Engine>(s);
        registerScenes(*engine);
        engine->openScene(kSetUpScene);
        social.ready = true;
        social.onDone();
        engine->step(0.02f);
        ads.onReady();
    }
    GameManager& gm() { return *levelGameManager(engine->activeScene()); }
};

TEST_F(ReplayGate, RateUsInsteadOfTheNextLevelThenGoesOn) {
    ASSERT_EQ(engine->activeSceneIndex(), kLevelScene);
    ASSERT_NE(GameSetUpManager::Instance, nullptr);
    // A player more than 120 s past the first launch and 300 s of game time into this one.
    clock.advance(200);
    while (engine->time.gameTime() < 301) engine->step(1.f);
    GameManager& m = gm();
    m.StartGame();
    for (size_t i = m.allEnemies().size(); i > 0; --i) m.EnemyKilled();
    ASSERT_EQ(store.getInt(keys::Level), 10);

    const int loads = engine->loadsDone();
    m.ReplayScene();
    engine->step(0.02f);
    EXPECT_EQ(engine->loadsDone(), loads);  // the result screen stays
    EXPECT_TRUE(m.RateUsUIObject && m.RateUsUIObject->activeSelf());
    EXPECT_EQ(store.getInt(keys::ColorIndex, -1), -1);  // declined before the theme step

    m.CloseRateUs();
    m.ReplayScene();  // closed once: not asked again within a day, so the level goes on
    engine->step(0.02f);
    EXPECT_EQ(engine->loadsDone(), loads + 1);
    EXPECT_EQ(gm().LeveGameUI->text, "Level 10");
    EXPECT_NE(store.getInt(keys::ColorIndex, -1), -1);
    EXPECT_NE(store.getInt(keys::ColorIndex, -1), 0);
}

}  // namespace
}  // namespace kr::test
