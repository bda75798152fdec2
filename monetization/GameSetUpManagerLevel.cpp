// GameSetUpManager's calls into the level scene's GameManager, the component on the active
// scene's main camera. While the set-up or the shop scene is showing there is none.
#include "core/services.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "monetization/GameSetUpManager.h"

namespace kr {

namespace {

GameManager* levelManager(Engine& engine) {
    return engine.hasActiveScene() ? engine.activeScene().mainCameraComponent<GameManager>()
                                   : nullptr;
}

}  // namespace

bool GameSetUpManager::levelOpenRateUs() {
    GameManager* gm = levelManager(engine());
    if (!gm) return false;
    gm->OpenRateUs();
    return true;
}

bool GameSetUpManager::levelNotify(const std::string& text) {
    GameManager* gm = levelManager(engine());
    if (!gm) return false;
    gm->Notify(text);
    return true;
}

bool GameSetUpManager::levelRewardedVideoBonus() {
    GameManager* gm = levelManager(engine());
    if (!gm) return false;
    gm->RewardedVideoBonus();
    return true;
}

bool GameSetUpManager::levelBasicReport(AnalyticsParams& out) {
    GameManager* gm = levelManager(engine());
    if (!gm) return false;
    out = gm->GetBasicReport();
    return true;
}

}  // namespace kr
