// First bodies while the render facility lands.
#include "objects/FloorManager.h"

#include "engine/scene/object.h"

namespace kr {

void FloorManager::AddEnemy(SceneObject* enemy) { Enemies.push_back(enemy); }
void FloorManager::ActivateFloor() { hasStarted = true; }
void FloorManager::ResetFloor() { hasStarted = false; }
void FloorManager::RemoveBarrier(const std::string&) {}
void FloorManager::EnableConfetti(int) {}
void FloorManager::setLook(const MaterialPtr&) {}

}  // namespace kr
