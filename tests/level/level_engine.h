#pragma once
// An engine with every scene registered and level `level` open, on its own memory store (consent
// already given) and random source: for tests that run whole levels side by side.
#include <memory>

#include "core/random.h"
#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "scenes/game_scenes.h"
#include "services/settings_store.h"

namespace kr::test {

inline std::unique_ptr<Engine> openLevel(MemorySettingsStore& store, Random& random, int level) {
    store.setInt(keys::Level, level);
    store.setInt(keys::NeedToShowGDPR, 1);
    Services s;
    s.settings = &store;
    s.random = &random;
    auto engine = std::make_unique<Engine>(s);
    registerScenes(*engine);
    engine->openScene(kLevelScene);
    return engine;
}

}  // namespace kr::test
