// First bodies while the physics, navigation and animation facilities land.
#include "enemies/EnemyManager.h"

#include "engine/scene/object.h"

namespace kr {

// EnemyManager.cpp defines these same members, so a program can link only one of the two files.
void EnemyManager::onCreate() {}
void EnemyManager::onFrame() {}
void EnemyManager::onPhysicsStep() {}
void EnemyManager::onContactBegin(const Contact&) {}
void EnemyManager::onContactStay(const Contact&) {}
void EnemyManager::Initialise() {
    initialPosition = object().position();
    initialRotation = object().eulerAngles();
}
void EnemyManager::Activate() { setEnabled(true); }
void EnemyManager::InActivate() { setEnabled(false); }
void EnemyManager::ResetPlayer() {}
// Setting the flag is enough for FieldOfView's physics-step check to stop looking for the hero.
void EnemyManager::PlayerFound() { foundPlayerCanAttack = true; }
void EnemyManager::NearPlayer() {}
void EnemyManager::Shoot() {}
void EnemyManager::CompletelyDead() {}
void EnemyManager::RotateTowards(Vec3) {}
void EnemyManager::EnemyState(bool isAngry) { angryEnemy = isAngry; }
// The co_return makes this a coroutine although it does no work, so a caller still gets a Routine
// to start.
Routine EnemyManager::MakePlayerRoam() { co_return; }
Routine EnemyManager::WaitAndShoot() { co_return; }
void EnemyManager::die(const Contact&) {}
void EnemyManager::setAnimBool(const char*, bool) {}
// Callers must accept null, the answer given here whatever gameManager holds.
SceneObject* EnemyManager::hero() const { return nullptr; }

}  // namespace kr
