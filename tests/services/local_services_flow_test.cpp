// The game's set-up flow on the real local services: SQLite file, ad and social simulators,
// JSON-lines analytics, all over one temporary data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "monetization/GameSetUpManager.h"
#include "scenes/setup_scene.h"
#include "services/local_services.h"
#include "tests/level/bare_game_manager.h"
#include "tests/services/temp_dir.h"

namespace kr {
namespace {

// Puts an engine with two scenes, set-up and a bare level, on top of the real local services;
// tests step time by hand and read results from the services and the analytics file. The engine is
// declared after local, so it is destroyed first, while the services it was given still exist.
struct LocalFlow : ::testing::Test {
    test::TempDir dir;
    std::vector<std::string> log;
    std::unique_ptr<LocalServices> local;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        LocalServicesOptions o;
        o.reachable = true;
        o.seed = 3;
        // Both tests turn on this mark: one watches for 2.2 s, the other closes after 0.5 s.
        o.ads.rewardAfter = 2;
        o.ads.bannerRefresh = 0;
        o.log = [this](const std::string& l) { log.push_back(l); };
        local = LocalServices::create(dir.path(), o);
        engine = std::make_unique<Engine>(local->view());
        // Scenes are numbered in the order they are added: set-up is 0 and the level is 1.
        engine->addScene("SetUp", buildSetUpScene);
        engine->addScene("Level", [](Scene& s) { kr::test::addBareGameManager(s); });
        engine->openScene(0);
    }
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 1 / 60.f) engine->step(1 / 60.f);
    }
    // The analytics file's events as "name ad_type result", the last two when present.
    std::vector<std::string> fileEvents() {
        // Reads the file itself, so it sees only events that have been flushed.
        std::vector<std::string> out;
        std::istringstream in(test::readFile(local->analytics().path()));
        for (std::string line; std::getline(in, line);) {
            auto e = parseJsonLine(line);
            EXPECT_TRUE(e) << line;
            // EXPECT does not leave the loop, so a line that failed to parse is skipped before e
            // is used.
            if (!e) continue;
            std::string text = e->name;
            for (const char* key : {"ad_type", "result"})
                if (const AnalyticsValue* v = e->params.find(key))
                    text += " " + std::get<std::string>(*v);
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(LocalFlow, SetUpToLevelThenARewardedVideoWatchedToTheEnd) {
    EXPECT_EQ(engine->activeSceneIndex(), 0);
    // No frame has been stepped yet, so the value was stored while the scene opened.
    EXPECT_NE(local->settings().getString(keys::FirstTimePlayTime, "0"), "0");
    run(1.2f);  // social SDK and ad service come up after half a second
    EXPECT_EQ(engine->activeSceneIndex(), 1);
    EXPECT_EQ(local->social().activations(), 1);
    EXPECT_TRUE(local->ads().banner().shown);
    EXPECT_TRUE(local->ads().banner().loaded);
    ASSERT_NE(GameSetUpManager::Instance, nullptr);

    GameSetUpManager::Instance->DisplayRewardedVideo();
    ASSERT_EQ(local->ads().overlay().kind, AdOverlayKind::Rewarded);
    // Just past the 2 s mark, so the reward is granted before the close.
    run(2.2f);
    EXPECT_TRUE(local->ads().overlay().rewardGranted);
    EXPECT_TRUE(local->ads().close());
    run(1.0f);  // the closed video is loaded again
    EXPECT_TRUE(local->ads().isRewardedReady(GameSetUpManager::Instance->adUnitId_Rewarded_Ads));

    std::vector<std::string> events = fileEvents();
    // Returns the number of matches, so the checks below ask for exactly one event, not at least
    // one.
    auto has = [&](const std::string& text) {
        return std::count(events.begin(), events.end(), text);
    };
    EXPECT_EQ(has("video_ads_watch banner watched"), 1);
    EXPECT_EQ(has("video_ads_available rewarded success"), 1);
    EXPECT_EQ(has("video_ads_started rewarded start"), 1);
    EXPECT_EQ(has("video_ads_watch rewarded watched"), 1);
    EXPECT_EQ(has("video_ads_watch rewarded canceled"), 0);
    for (auto& l : log) EXPECT_EQ(l.find("PbHtzHlz"), std::string::npos) << l;
}

TEST_F(LocalFlow, RewardedVideoClosedEarlyIsCanceledAndPaysNothing) {
    run(1.2f);
    // A known balance, so any payment would show as a change from 5.
    local->settings().setInt(keys::Coins, 5);
    GameSetUpManager::Instance->DisplayRewardedVideo();
    run(0.5f);
    EXPECT_TRUE(local->ads().close());
    // Gives the close time to be reported and written before the file is read.
    run(0.5f);
    EXPECT_EQ(local->settings().getInt(keys::Coins), 5);
    std::vector<std::string> events = fileEvents();
    ASSERT_FALSE(events.empty());
    // Being last also shows that nothing was reported after the cancel.
    EXPECT_EQ(events.back(), "video_ads_watch rewarded canceled");
    EXPECT_EQ(std::count(events.begin(), events.end(), "video_ads_watch rewarded watched"), 0);
}

}  // namespace
}  // namespace kr
