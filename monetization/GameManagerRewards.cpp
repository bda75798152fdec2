// The rewarded bonus: three coins per enemy of the level, once per level scene.
#include <algorithm>
#include <cstdint>
#include <string>

#include "common/game_services.h"
#include "core/settings_keys.h"
#include "core/wiring.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_label.h"
#include "level/GameManager.h"
#include "monetization/DisableButton.h"
#include "monetization/GameSetUpManager.h"
#include "player/PlayerManager.h"

namespace kr {

// Only asks for the video; the coins are paid in RewardedVideoBonus, which GameSetUpManager calls
// when the ad service reports the reward. Without an Instance no video is requested, but the
// haptic and the tap sound still play.
void GameManager::PlayRewardedVideo() {
    if (hasRewardReceieved) {
        Notify("Reward already collected");
        return;
    }
    playHaptic(engine());
    if (GameSetUpManager::Instance) GameSetUpManager::Instance->DisplayRewardedVideo();
    PlayTapSound();
}

void GameManager::RewardedVideoBonus() {
    if (hasRewardReceieved) {
        Notify("Reward already collected");
        return;
    }
    // Set before paying, so a second reward in the same level stops at the check above.
    hasRewardReceieved = true;
    // Saturates instead of wrapping a damaged huge balance into a negative one.
    const int64_t sum =
        int64_t(storedInt(engine(), keys::Coins, 0)) + 3 * int64_t(AllEnemies.size());
    // The label and the setting get the same capped total: 50 stored coins and 12 enemies give 50
    // + 36 = 86.
    const int32_t coins = int32_t(std::min<int64_t>(sum, INT32_MAX));
    if (KR_WIRED(TotalCoinsCountUI)) TotalCoinsCountUI->setText(std::to_string(coins));
    storeInt(engine(), keys::Coins, coins);
    for (DisableButton* b : DisableVideoPlayForRewardButtons)
        if (b) b->DisableObject();
    startRoutine(BonusCollectedAnimation());
}

// The coins are already stored when this starts, so ending early for want of a player costs only
// the animation. Pieces appear 0.1 s apart, the tenth about 0.9 s after the first.
Routine GameManager::BonusCollectedAnimation() {
    auto* pm = KR_WIRED(Player) ? Player->getComponent<PlayerManager>() : nullptr;
    if (!pm) co_return;
    if (SceneObject* c = pm->BonusCoinsBundleCelebrateObject.get()) c->setActive(true);
    for (size_t i = 0; i < pm->BonusCoinsBundle.size(); ++i) {
        playHaptic(engine());
        if (SceneObject* item = pm->BonusCoinsBundle[i].get()) item->setActive(true);
        co_await wait(0.1f);
    }
}

}  // namespace kr
