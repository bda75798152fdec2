#pragma once
// The outside services as the game components use them: a service that is not there (a test,
// a tool) is skipped, and reads give the key's default.
#include <cstdint>
#include <string>

#include "core/services.h"

namespace kr {

class Engine;

int32_t storedInt(Engine& engine, const std::string& key, int32_t def = 0);
void storeInt(Engine& engine, const std::string& key, int32_t value);
// The stored level number. Levels never go below 0, so a negative one is damage: the demo
// level plays (its win stores 1), and the store is told, so it keeps a copy first.
int32_t storedLevel(Engine& engine, int32_t def = 0);
void playHaptic(Engine& engine, HapticKind kind = HapticKind::MediumImpact);
// Reports one event and sends the buffer at once.
void reportEvent(Engine& engine, const std::string& name, const AnalyticsParams& params);
// The shared uniform source for what may differ between plays; a process-wide one when the
// engine has none.
Random& gameRandom(Engine& engine);

}  // namespace kr
