// One run as a player makes it, on the real local services: the set-up scene, the level scene
// once the social SDK reports back, the skin shop and back, all by tapping; then the analytics
// file in the data folder.
#include <gtest/gtest.h>

#include <sstream>

#include "core/settings_keys.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_system.h"
#include "monetization/GameSetUpManager.h"
#include "scenes/game_scenes.h"
#include "services/analytics.h"
#include "services/local_services.h"
#include "tests/services/temp_dir.h"

using namespace kr;

namespace {

struct EndToEnd : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<LocalServices> local;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        LocalServicesOptions o;
        o.reachable = true;
        o.seed = 5;
        o.ads.bannerRefresh = 0;
        o.log = [](const std::string&) {};
        o.settings.log = o.log;
        local = LocalServices::create(dir.path(), o);
        engine = std::make_unique<Engine>(local->view());
        registerScenes(*engine);
        engine->openScene(kSetUpScene);
    }
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 1 / 60.f) engine->step(1 / 60.f);
    }
    void tap(const std::string& name) {
        auto* b = findWidget<UIButton>(*engine, name);
        ASSERT_TRUE(b && b->clickable()) << name;
        Vec2 at = screenRectOf(*engine, *b).center();
        engine->pointer.press(at);
        engine->step(1 / 60.f);
        engine->pointer.release(at);
        run(0.1f);
    }
    std::vector<AnalyticsEvent> fileEvents() {
        local->analytics().flush();
        std::vector<AnalyticsEvent> out;
        std::istringstream in(test::readFile(local->analytics().path()));
        for (std::string line; std::getline(in, line);) {
            auto e = parseJsonLine(line);
            EXPECT_TRUE(e) << line;
            if (e) out.push_back(*e);
        }
        return out;
    }
};

}  // namespace

TEST_F(EndToEnd, SetUpToLevelToShopAndBackByTapping) {
    EXPECT_EQ(engine->activeSceneIndex(), kSetUpScene);
    // The music starts with the first screen and goes on through every load.
    AudioSource* music = nullptr;
    for (AudioSource* s : AudioSystem::liveIn(*engine))
        if (s->clip == clips::musicLoop()) music = s;
    ASSERT_NE(music, nullptr);
    auto musicPlays = [&] { return music->live() && music->isPlaying(); };
    EXPECT_TRUE(musicPlays());
    run(1.5f);
    ASSERT_EQ(engine->activeSceneIndex(), kLevelScene);
    EXPECT_TRUE(musicPlays());
    EXPECT_EQ(engine->masterVolume, 1.f);
    tap("AcceptGDPR");
    EXPECT_EQ(local->settings().getInt(keys::NeedToShowGDPR), 1);

    tap("ShopButton");
    ASSERT_EQ(engine->activeSceneIndex(), kShopScene);
    EXPECT_TRUE(musicPlays());
    tap("Card0");
    tap("BackButton");
    ASSERT_EQ(engine->activeSceneIndex(), kLevelScene);
    EXPECT_TRUE(musicPlays());
    EXPECT_NE(GameSetUpManager::Instance, nullptr);

    tap("SettingsButton");
    tap("SoundSwitch");
    tap("CloseSettings");
    EXPECT_EQ(local->settings().getInt(keys::Volume, 1), 0);
    EXPECT_EQ(engine->masterVolume, 0.f) << "the switch silences the music with the rest";
    tap("PlayButton");

    std::vector<AnalyticsEvent> events = fileEvents();
    std::vector<std::string> names;
    for (auto& e : events) names.push_back(e.name);
    auto count = [&](const char* n) { return std::count(names.begin(), names.end(), n); };
    EXPECT_EQ(count("tutorial"), 2);  // each load of the demo level
    EXPECT_EQ(count("level_start"), 1);
    EXPECT_EQ(count("skin_unlock"), 0);      // skin 0 was owned already
    EXPECT_GE(count("video_ads_watch"), 1);  // the banner's load in the level scene
    ASSERT_EQ(names.back(), "level_start");
    // The file keeps every key in order with its type: integers as numbers, texts as strings.
    using Items = std::vector<std::pair<std::string, AnalyticsValue>>;
    const AnalyticsParams& start = events.back().params;
    EXPECT_EQ(Items(start.items().begin(), start.items().end()), (Items{{"level_number", 1},
                                                                        {"level_name", "0_demo"},
                                                                        {"level_type", "demo"},
                                                                        {"level_diff", "easy"},
                                                                        {"level_loop", 1},
                                                                        {"level_random", 0},
                                                                        {"level_count", 1}}));
    EXPECT_GT(events.back().time, 0);
}
