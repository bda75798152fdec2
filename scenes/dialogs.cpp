#include "scenes/dialogs.h"

#include "engine/scene/scene.h"

namespace kr {

// The widgets arrive with the UI facility; until then the level scene gets empty holders.
LevelDialogs addLevelDialogs(Scene& scene, GameManager& gm, const LevelDialogsSetup& setup) {
    LevelDialogs d;
    return d;
}

SceneObject& addAdOverlay(Scene& scene) { return scene.createObject("AdOverlay"); }

}  // namespace kr
