// GameSetUpManager's calls into the level scene's GameManager.
#include "core/services.h"
#include "monetization/GameSetUpManager.h"

namespace kr {

// Until the level flow's GameManager is in the build these find no level scene.
bool GameSetUpManager::levelOpenRateUs() { return false; }
bool GameSetUpManager::levelNotify(const std::string&) { return false; }
bool GameSetUpManager::levelRewardedVideoBonus() { return false; }
bool GameSetUpManager::levelBasicReport(AnalyticsParams&) { return false; }

}  // namespace kr
