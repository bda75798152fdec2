#include "scenes/hero.h"

#include "engine/scene/scene.h"
#include "player/PlayerManager.h"
#include "player/PlayerMovement.h"
#include "scenes/figures.h"

namespace kr {

SceneObject& buildHero(Scene& scene, const HeroSetup& setup) {
    SceneObject* hero = nullptr;
    scene.build([&] {
        hero = &scene.createObject("Player", setup.parent);
        hero->tag = "Player";
        hero->setPosition(setup.position);
        hero->setEulerAngles({0, setup.yaw, 0});
        addHeroModel(scene, *hero, setup.bodyMaterial);
        hero->addComponent<PlayerManager>();
        hero->addComponent<PlayerMovement>();
        hero->setActive(setup.active);
    });
    return *hero;
}

}  // namespace kr
