#pragma once
// Jointed humanoid figures for the hero and the enemies, and the costume pieces of the shop.
#include <string>

namespace kr {

class Scene;
class SceneObject;

// Figures stand on their root (the feet), 1.6 units tall, facing +z.
// The hero's model as child 0 of `heroRoot`: Animator with the hero graph and a FigureRenderer.
SceneObject& addHeroModel(Scene& scene, SceneObject& heroRoot,
                          const std::string& bodyMaterial = "playerMaterial");

struct EnemyModel {
    SceneObject* model = nullptr;     // child 0 of the enemy root: Animator, AnimationIndicators, figure
    SceneObject* gunPoint = nullptr;  // follows the right hand; guns glue themselves to it
};
// Adds the enemy's model as the FIRST child of `enemyRoot` (call it before other children).
EnemyModel addEnemyModel(Scene& scene, SceneObject& enemyRoot,
                         const std::string& bodyMaterial = "enemyMaterial");

// A gun model of `type` (0 pistol, 1 rifle) under `parent`, with a GunManager following `gunPoint`.
SceneObject& addGun(Scene& scene, SceneObject& parent, SceneObject& gunPoint, int type);

// Costume skins the shop sells, 0 .. kSkinCount - 1 (0 is the plain figure).
constexpr int kSkinCount = 8;
// Dresses a model made by addHeroModel (its FigureRenderer) in skin `skin`; unknown skins
// leave only the belt.
void setCostume(SceneObject& model, int skin);

}  // namespace kr
