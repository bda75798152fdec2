#pragma once
// Build index 1: the level scene. The camera rig and main camera carry GameManager; holders
// receive the generated floors, trees, enemies and parkour pieces; the demo level, bombs, HUD,
// main menu and result screens are placed here.
namespace kr {

class GameManager;
class Scene;

void buildLevelScene(Scene& scene);

// The level scene's GameManager (on its main camera), or null in another scene.
GameManager* levelGameManager(Scene& scene);

}  // namespace kr
