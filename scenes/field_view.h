#pragma once
// Keeps the play field in sight: HUD plates turn see-through while an enemy (or the hero)
// stands behind them, and scenery between the camera and the hero fades out of the way.
#include <vector>

namespace kr {

class GameManager;
class Scene;
class SceneObject;
class UIElement;

// Each group (a plate with its text and icons) fades as one, over the union of its rects.
// The watcher lives on `host`, which must stay active.
void addSeeThroughHud(Scene& scene, GameManager& gm, SceneObject& host,
                      std::vector<std::vector<UIElement*>> groups);

// Fades the trees under the level's scenery holder that stand nearer the camera than the hero.
void addSceneryFade(Scene& scene, GameManager& gm, SceneObject& host);

// The opacity a see-through group settles at, and a faded tree's.
inline constexpr float kSeeThroughOpacity = 0.3f;
inline constexpr float kFadedSceneryOpacity = 0.15f;

}  // namespace kr
