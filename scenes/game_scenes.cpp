#include "scenes/game_scenes.h"

#include "engine/scene/engine.h"
#include "scenes/setup_scene.h"
#include "scenes/shop_scene.h"

namespace kr {

// Placeholder scenes until the real content lands: each is an empty scene with one object so
// the loop has something to run.
void registerScenes(Engine& engine) {
    engine.addScene("SetUp", buildSetUpScene);
    engine.addScene("Level", [](Scene& s) { s.createObject("Level"); });
    engine.addScene("Shop", buildShopScene);
}

}  // namespace kr
