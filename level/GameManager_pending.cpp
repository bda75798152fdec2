// First bodies of the operations whose engine facilities are still landing.
#include "level/GameManager.h"

#include "engine/scene/time.h"

namespace kr {

void GameManager::FloorGeneration() {}
void GameManager::TreeGeneration() {}
void GameManager::EnemyGeneration() {}
void GameManager::ParkourGeneration() {}
void GameManager::InitialiseNavMeshSetUps() {}

}  // namespace kr
