#include "objects/FloorManager.h"

#include "core/wiring.h"
#include "enemies/EnemyManager.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/object.h"

namespace kr {

void FloorManager::AddEnemy(SceneObject* enemy) {
    if (!enemy) return;
    if (auto* em = enemy->getComponent<EnemyManager>()) em->FloorObject = &object();
    Enemies.push_back(enemy);
}

// The floor's renderer holds its own copy of the material, so one floor's look leaves the
// others alone; the colour is read from the referenced material at the moment of the call.
void FloorManager::setLook(const MaterialPtr& from) {
    auto* renderer = object().getComponent<MeshRenderer>();
    if (renderer && from) renderer->material().color = from->color;
}

void FloorManager::ActivateFloor() {
    if (hasStarted) return;
    hasStarted = true;
    setLook(activeMaterial);
    for (SceneObject* e : Enemies) {
        e->setActive(false);
        e->setActive(true);
        if (auto* em = e->getComponent<EnemyManager>()) em->Activate();
    }
}

void FloorManager::ResetFloor() {
    hasStarted = false;
    setLook(inActiveMaterial);
    for (SceneObject* e : Enemies)
        if (auto* em = e->getComponent<EnemyManager>()) em->InActivate();
}

void FloorManager::RemoveBarrier(const std::string& val) {
    SceneObject* barrier = val == "right"    ? BarrierRight
                           : val == "left"   ? BarrierLeft
                           : val == "top"    ? BarrierTop
                           : val == "bottom" ? BarrierBottom
                                             : nullptr;
    if (barrier) barrier->setActive(false);
}

void FloorManager::EnableConfetti(int i) {
    if (!KR_WIRED(ConfettiObject)) return;
    if (SceneObject* c = ConfettiObject->child(i)) c->setActive(true);
}

}  // namespace kr
