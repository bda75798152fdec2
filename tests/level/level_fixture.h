#pragma once
// A headless game on the real level scene: a memory store, recorded events and haptics, and
// helpers to load a level, press buttons through the pointer and run frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_system.h"
#include "level/GameManager.h"
#include "scenes/game_scenes.h"
#include "scenes/level_scene.h"
#include "services/settings_store.h"
#include "services/system_services.h"

namespace kr::test {

struct RecordedEvent {
    std::string name;
    AnalyticsParams params;
};

struct EventLog : AnalyticsService {
    std::vector<RecordedEvent> events;
    int flushes = 0;
    void report(const std::string& name, const AnalyticsParams& p) override {
        events.push_back({name, p});
    }
    void flush() override { ++flushes; }
    std::vector<const RecordedEvent*> named(const std::string& name) const {
        std::vector<const RecordedEvent*> out;
        for (auto& e : events)
            if (e.name == name) out.push_back(&e);
        return out;
    }
};

class LevelFixture : public ::testing::Test {
  protected:
    MemorySettingsStore store;
    EventLog analytics;
    RecordingHaptics haptics;
    Random random{1234};
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        store.setInt(keys::NeedToShowGDPR, 1);  // no consent screen over the menu
        Services s;
        s.settings = &store;
        s.analytics = &analytics;
        s.haptics = &haptics;
        s.random = &random;
        engine = std::make_unique<Engine>(s);
        registerScenes(*engine);
    }

    // Opens the level scene as stored level `level` sees it.
    GameManager& load(int level) {
        store.setInt(keys::Level, level);
        engine->openScene(kLevelScene);
        return gm();
    }
    GameManager& gm() { return *levelGameManager(engine->activeScene()); }
    Scene& scene() { return engine->activeScene(); }

    void run(float seconds, float dt = 1.f / 60) {
        for (float t = 0; t < seconds - 1e-6f; t += dt) engine->step(dt);
    }
    void frame() { engine->step(1.f / 60); }

    SceneObject* find(const std::string& name) {
        for (auto& o : scene().objects())
            if (o->name == name && !o->dying()) return o.get();
        return nullptr;
    }
    template <class T>
    T& widget(const std::string& name) {
        T* w = findWidget<T>(*engine, name);
        EXPECT_NE(w, nullptr) << name;
        return *w;
    }
    std::string text(UILabel* l) { return l ? l->text : "<none>"; }

    // A press and release at the button's centre, as a finger would.
    void click(const std::string& buttonObject) {
        UIButton& b = widget<UIButton>(buttonObject);
        Vec2 at = screenRectOf(*engine, b).center();
        engine->pointer.press(at);
        frame();
        engine->pointer.release(at);
        frame();
    }
};

}  // namespace kr::test
