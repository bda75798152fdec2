#include "scenes/shop_scene.h"

#include "engine/scene/scene.h"

namespace kr {

void buildShopScene(Scene& scene) {
    auto& cam = scene.createObject("Main Camera");
    scene.setMainCamera(&cam);
}

}  // namespace kr
