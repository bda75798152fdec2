/*
 * Builds the parameters of two analytics events and hands them to reportEvent; only the number
 * passed in varies, the other values are fixed.
 */
#include "monetization/frontend_events.h"

#include <string>

#include "common/game_services.h"
#include "core/services.h"

namespace kr {

void reportRateUs(Engine& engine, int32_t rateResult) {
    AnalyticsParams p;
    p.add("show_reason", "new_player").add("rate_result", rateResult);
    reportEvent(engine, "rate_us", p);
}

void reportSkinUnlock(Engine& engine, int32_t skinIndex) {
    AnalyticsParams p;
    p.add("skin_type", "hero")
        .add("skin_name", "common_" + std::to_string(skinIndex))
        .add("skin_rarity", "common")
        .add("unlock_type", "specific_currency");
    reportEvent(engine, "skin_unlock", p);
}

}  // namespace kr
