/*
 * Lets game code use an engine's settings, haptics, analytics and random numbers without checking
 * whether each service is present. With no settings a read gives the caller's default, and with a
 * service absent a write, haptic or event is dropped. A negative stored level is reported as
 * damaged and read as 0.
 */
#include "common/game_services.h"

#include "core/random.h"
#include "core/settings_keys.h"
#include "engine/scene/engine.h"

namespace kr {

int32_t storedInt(Engine& engine, const std::string& key, int32_t def) {
    return engine.services.settings ? engine.services.settings->getInt(key, def) : def;
}

int32_t storedLevel(Engine& engine, int32_t def) {
    const int32_t L = storedInt(engine, keys::Level, def);
    if (L >= 0) return L;
    engine.services.settings->reportDamaged(keys::Level, "the negative level " + std::to_string(L));
    return 0;
}

void storeInt(Engine& engine, const std::string& key, int32_t value) {
    if (engine.services.settings) engine.services.settings->setInt(key, value);
}

void playHaptic(Engine& engine, HapticKind kind) {
    if (engine.services.haptics) engine.services.haptics->play(kind);
}

void reportEvent(Engine& engine, const std::string& name, const AnalyticsParams& params) {
    if (!engine.services.analytics) return;
    engine.services.analytics->report(name, params);
    // Flushed after every event, so none waits for a later one.
    engine.services.analytics->flush();
}

Random& gameRandom(Engine& engine) {
    if (engine.services.random) return *engine.services.random;
    // Engines without a generator of their own share this one, and so draw from a single sequence.
    static Random fallback;
    return fallback;
}

}  // namespace kr
