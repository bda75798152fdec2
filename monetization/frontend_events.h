#pragma once
// The analytics events of the dialogs and the shop: "rate_us" and "skin_unlock".
#include <cstdint>

namespace kr {

class Engine;

// rate_result: 0 for a close without rating, else the stars confirmed.
void reportRateUs(Engine& engine, int32_t rateResult);
void reportSkinUnlock(Engine& engine, int32_t skinIndex);

}  // namespace kr
