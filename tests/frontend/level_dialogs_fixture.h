/*
 * Builds an engine over a settings store and recording or scripted services owned by the fixture,
 * so a second launch() on the same store acts as a restart: stored values stay and the scenes are
 * built anew. Call launch() before any helper that touches a scene, and set enemies and stored
 * settings before it. After that, frame(), run() and tap() move the game on, while shown(),
 * popup(), stored() and the fakes tell what came of it.
 */
#pragma once
// A launch of the game through the real set-up scene into a level scene carrying GameManager,
// the hero and the dialogs of addLevelDialogs, with the skin shop as scene 2; taps go through
// the pointer like a finger's.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_system.h"
#include "level/GameManager.h"
#include "monetization/GameSetUpManager.h"
#include "scenes/dialogs.h"
#include "scenes/hero.h"
#include "scenes/setup_scene.h"
#include "scenes/shop_scene.h"
#include "services/ad_simulator.h"
#include "services/settings_store.h"
#include "services/system_services.h"
#include "tests/level/bare_game_manager.h"
#include "tests/monetization/ad_fakes.h"

namespace kr::test {

struct LevelDialogsFixture : ::testing::Test {
    std::unique_ptr<SettingsStore> store = std::make_unique<MemorySettingsStore>();
    RecordingAnalytics analytics;
    RecordingHaptics haptics;
    RecordingUrlOpener urls;
    ScriptedAds ads;
    ScriptedSocial social;
    ManualClock clock;
    SystemReachability net;
    std::unique_ptr<Engine> engine;
    int enemies = 0;  // registered with GameManager before its scene load
    // Set: the local ad simulator serves the game instead of the scripted service.
    std::unique_ptr<AdSimulator> simulator;

    // Plays the part of the SDKs: the set-up scene opens while the social SDK is not ready, then
    // its onDone callback fires, and the ads report ready at once or, with the simulator, after
    // its own delays have run. The old engine goes first, so no old scene is alive while the
    // services are reset.
    void launch() {
        engine.reset();
        social.ready = false;  // a new process: the social SDK starts over
        net.setOverride(true);
        Services sv;
        sv.settings = store.get();
        sv.analytics = &analytics;
        sv.haptics = &haptics;
        sv.urls = &urls;
        sv.ads = simulator ? static_cast<AdService*>(simulator.get()) : &ads;
        sv.social = &social;
        sv.clock = &clock;
        sv.reachability = &net;
        engine = std::make_unique<Engine>(sv);
        engine->addScene("SetUp", buildSetUpScene);
        engine->addScene("Level", [this](Scene& s) { buildLevel(s); });
        engine->addScene("Shop", buildShopScene);
        engine->openScene(0);
        social.ready = true;
        social.onDone();
        frame();
        if (simulator) {
            run(simulator->options().readyDelay + simulator->options().loadLatency + 0.1f);
        } else {
            ads.onReady();
            frame();
        }
    }
    void buildLevel(Scene& s) {
        auto& cam = s.createObject("Main Camera");
        s.setMainCamera(&cam);
        auto& gm = cam.addComponent<GameManager>();
        cam.addComponent<AudioSource>().clip = clips::tap();
        auto& menu = s.createObject("MainMenu");
        auto& win = s.createObject("WinScreen");
        win.setActive(false);
        auto& lose = s.createObject("LoseScreen");
        lose.setActive(false);
        gm.MainMenuUI = &menu;
        gm.ResultSuccessUI = &win;
        gm.ResultFailureUI = &lose;
        SceneObject& hero = buildHero(s);
        gm.Player = &hero;
        for (int i = 0; i < enemies; ++i)
            gm.EnemyAdded(&s.createObject("Enemy" + std::to_string(i)));
        addLevelDialogs(s, gm, {nullptr, &menu, &win, &lose, &hero});
        test::wireStandIns(s, gm);
    }
    // Looked up on each call, since a launch or a scene reload builds a new GameManager and a kept
    // reference would dangle.
    GameManager& gm() { return *engine->activeScene().mainCameraComponent<GameManager>(); }
    void frame(float dt = 1.f / 60.f) { engine->step(dt); }
    void run(float seconds) {
        // Whole frames of 0.05 s, rounded up: run(0.12f) makes 3. The 1e-4 margin keeps float
        // error in t from adding a 21st frame to run(1.0f).
        for (float t = 0; t < seconds - 1e-4f; t += 0.05f) frame(0.05f);
    }
    void tap(const std::string& name) {
        auto* w = findWidget<UIButton>(*engine, name);
        ASSERT_TRUE(w) << name;
        ASSERT_TRUE(w->clickable()) << name << " is not on screen";
        Vec2 at = screenRectOf(*engine, *w).center();
        engine->pointer.press(at);
        // Press and release get a frame each, so the UI sees the pointer down before it sees it
        // up.
        frame();
        engine->pointer.release(at);
        frame();
    }
    SceneObject& obj(const std::string& name) {
        for (auto& o : engine->activeScene().objects())
            if (o->name == name && !o->dying()) return *o;
        throw std::runtime_error("no object " + name);
    }
    bool shown(const std::string& name) { return obj(name).activeInHierarchy(); }
    // The label keeps its old text when the popup closes, so a hidden popup reads as "".
    std::string popup() {
        return shown("Notification") ? findWidget<UILabel>(*engine, "NotificationText")->text : "";
    }
    int stored(const std::string& key, int def = 0) { return store->getInt(key, def); }
};

}  // namespace kr::test
