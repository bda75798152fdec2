#pragma once
// A level in play for frame timings: every enemy awake and roaming while the hero waits out of
// everyone's sight, so the level keeps running as it is. Shared by the benchmarks and the
// plain frame timer that also runs in the browser build.
#include <memory>

#include "core/settings_keys.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "scenes/game_scenes.h"
#include "services/settings_store.h"

namespace kr {

constexpr float kFrame = 1 / 60.f;

// An engine with every scene registered, on a store at `level` with consent already given.
inline std::unique_ptr<Engine> makeBenchEngine(MemorySettingsStore& store, int level) {
    store.setInt(keys::Level, level);
    store.setInt(keys::NeedToShowGDPR, 1);
    Services services;
    services.settings = &store;
    auto engine = std::make_unique<Engine>(services);
    registerScenes(*engine);
    return engine;
}

struct PlayLevel {
    MemorySettingsStore store;
    std::unique_ptr<Engine> engine;
    GameManager* gm = nullptr;
    explicit PlayLevel(int level = 50, bool play = true) {
        engine = makeBenchEngine(store, level);
        engine->openScene(kLevelScene);
        gm = engine->activeScene().mainCameraComponent<GameManager>();
        if (!play) {
            for (int i = 0; i < 120; ++i) engine->step(kFrame);
            return;
        }
        gm->StartGame();
        // The hero waits out of everyone's sight, so the level keeps running as it is.
        gm->Player->getComponent<Rigidbody>()->setKinematic(true);
        gm->Player->setPosition({0, 40, -40});
        for (int i = 0; i < 120; ++i) engine->step(kFrame);
    }
    Scene& scene() { return engine->activeScene(); }
};

}  // namespace kr
