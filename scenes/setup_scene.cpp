#include "scenes/setup_scene.h"

#include "engine/scene/scene.h"
#include "monetization/GameSetUpManager.h"
#include "scenes/dialogs.h"

namespace kr {

void buildSetUpScene(Scene& scene) {
    auto& root = scene.createObject("GameSetUp");
    root.addComponent<GameSetUpManager>();
    // The camera stays with the scene; only the manager's root is kept across loads.
    auto& cam = scene.createObject("Main Camera");
    scene.setMainCamera(&cam);
}

}  // namespace kr
