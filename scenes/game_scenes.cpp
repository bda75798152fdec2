/*
 * Registers the three scene builders; the order of the calls must match the index constants in the
 * header.
 */
#include "scenes/game_scenes.h"

#include "engine/scene/engine.h"
#include "scenes/level_scene.h"
#include "scenes/setup_scene.h"
#include "scenes/shop_scene.h"

namespace kr {

void registerScenes(Engine& engine) {
    engine.addScene("SetUp", buildSetUpScene);
    engine.addScene("Level", buildLevelScene);
    engine.addScene("Shop", buildShopScene);
}

}  // namespace kr
