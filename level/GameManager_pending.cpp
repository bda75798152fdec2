// First bodies of the operations whose engine facilities are still landing.
#include "level/GameManager.h"

#include "engine/scene/time.h"

namespace kr {

void GameManager::onCreate() {}
void GameManager::StartGame() { hasGameFinished = false; }
void GameManager::EnemyAdded(SceneObject* enemy) {
    AllEnemies.push_back(enemy);
    ++totalEnemies;
}
void GameManager::EnemyKilled() {
    if (--totalEnemies <= 0) GameFinished(true);
}
void GameManager::PlayerKilled() { GameFinished(false); }
void GameManager::ReplayScene() {}
void GameManager::GameFinished(bool hasWon) {
    if (hasGameFinished) return;
    hasGameFinished = true;
    if (hasWon) hasPlayerWon = true;
}
Routine GameManager::GameFinishedAnimation(bool) { co_return; }
void GameManager::FloorGeneration() {}
void GameManager::TreeGeneration() {}
void GameManager::EnemyGeneration() {}
void GameManager::ParkourGeneration() {}
void GameManager::InitialiseNavMeshSetUps() {}
void GameManager::ChangeColor(int) {}
void GameManager::afterFrame() { timeInGame += time().frameTime(); }
void GameManager::AwesomeMovement() {}
Routine GameManager::ShowOffZoomIn() { co_return; }
Routine GameManager::ShowOffZoomOut() { co_return; }
Routine GameManager::ShowOffZoom(float) { co_return; }
void GameManager::RotateTowards(SceneObject&) {}
void GameManager::PlayTapSound() {}
void GameManager::ChangeAudioSelection(bool) {}
void GameManager::ChangeVibrationSelection(bool) {}
void GameManager::InitialiseSoundAndVibration() {}
void GameManager::OpenSettings() {}
void GameManager::CloseSettings() {}
void GameManager::OpenRateUs() {}
void GameManager::CloseRateUs() {}
void GameManager::OpenGDPRSettings() {}
void GameManager::AcceptGDPRSettings() {}
void GameManager::OpenPrivacyPolicy() {}
void GameManager::CustomizeSceneOpen() {}
void GameManager::Notify(const std::string&) {}
void GameManager::PlayRewardedVideo() {}
void GameManager::RewardedVideoBonus() {}
Routine GameManager::BonusCollectedAnimation() { co_return; }
AnalyticsParams GameManager::GetBasicReport() { return {}; }
void GameManager::setEnemyCountLabel() {}
void GameManager::playKillFeedback() {}
void GameManager::reportLevelEvent(const std::string&, AnalyticsParams) {}
void GameManager::reportLevelFinish(bool) {}

}  // namespace kr
