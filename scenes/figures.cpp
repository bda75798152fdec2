#include "scenes/figures.h"

#include "enemies/AnimationIndicators.h"
#include "enemies/GunManager.h"
#include "engine/scene/scene.h"

namespace kr {

SceneObject& addHeroModel(Scene& scene, SceneObject& heroRoot, const std::string&) {
    return scene.createObject("HeroModel", &heroRoot);
}

EnemyModel addEnemyModel(Scene& scene, SceneObject& enemyRoot, const std::string&) {
    EnemyModel m;
    m.model = &scene.createObject("EnemyModel", &enemyRoot);
    m.model->addComponent<AnimationIndicators>();
    m.gunPoint = &scene.createObject("GunPoint", m.model);
    m.gunPoint->setLocalPosition({0.25f, 1.0f, 0.3f});
    return m;
}

SceneObject& addGun(Scene& scene, SceneObject& parent, SceneObject& gunPoint, int type) {
    SceneObject& gun = scene.createObject(type == 1 ? "Rifle" : "Pistol", &parent);
    gun.addComponent<GunManager>().ActualGun = &gunPoint;
    return gun;
}

void setCostume(SceneObject&, int) {}

}  // namespace kr
