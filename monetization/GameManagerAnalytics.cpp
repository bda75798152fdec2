// The level events: "tutorial" (sent at scene load), "level_start" and "level_finish", and the
// basic report every level event begins with.
#include <cstdint>
#include <string>

#include "common/game_services.h"
#include "core/math.h"
#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"

namespace kr {

AnalyticsParams GameManager::GetBasicReport() {
    const int32_t L = storedLevel(engine(), 0);
    AnalyticsParams p;
    // Saturates at the top level, as the stored level does.
    p.add("level_number", L < INT32_MAX ? L + 1 : L);
    if (L != 0) {
        p.add("level_name", std::to_string(L) + "_level");
        p.add("level_type", std::string("normal"));
        p.add("level_diff", std::string(L <= 5 ? "easy" : L <= 50 ? "medium" : "hard"));
    } else {
        p.add("level_name", std::string("0_demo"));
        p.add("level_type", std::string("demo"));
        p.add("level_diff", std::string("easy"));
    }
    p.add("level_loop", int32_t(1));
    p.add("level_random", int32_t(0));
    p.add("level_count", storedInt(engine(), keys::LevelCount, 0));
    return p;
}

void GameManager::reportLevelEvent(const std::string& name, AnalyticsParams params) {
    reportEvent(engine(), name, params);
}

void GameManager::reportLevelFinish(bool hasWon) {
    AnalyticsParams p = GetBasicReport();
    p.add("result", std::string(hasWon ? "win" : "lose"));
    p.add("continue", int32_t(0));
    // Whole seconds; a float beyond the integer range would not convert.
    p.add("time", int32_t(clamp(timeInGame, 0.f, 2.0e9f)));
    const int N = int(AllEnemies.size());
    const int R = totalEnemies;
    int progress = 100;
    if (!hasWon) progress = (N == 0 || N == R) ? 0 : (N - R) * 100 / N;
    p.add("progress", int32_t(progress));
    reportLevelEvent("level_finish", p);
}

}  // namespace kr
