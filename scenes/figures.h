#pragma once
// Jointed humanoid figures for the hero and the enemies, and the costume pieces of the shop.
#include <string>
#include <vector>

#include "engine/render/figure_renderer.h"

namespace kr {

class Scene;
class SceneObject;

// Figures stand on their root (the feet), 1.6 units tall, facing +z.
// The hero's model as child 0 of `heroRoot`: Animator with the hero graph and a FigureRenderer.
SceneObject& addHeroModel(Scene& scene, SceneObject& heroRoot,
                          const std::string& bodyMaterial = "playerMaterial");

struct EnemyModel {
    SceneObject* model =
        nullptr;  // child 0 of the enemy root: Animator, AnimationIndicators, figure
    SceneObject* gunPoint = nullptr;  // follows the right hand; guns glue themselves to it
};
// Adds the enemy's model as the FIRST child of `enemyRoot` (call it before other children).
EnemyModel addEnemyModel(Scene& scene, SceneObject& enemyRoot,
                         const std::string& bodyMaterial = "enemyMaterial");

// A gun model of `type` (0 pistol, 1 rifle) under `parent`, with a GunManager following `gunPoint`.
SceneObject& addGun(Scene& scene, SceneObject& parent, SceneObject& gunPoint, int type);

// Costume skins the shop sells, 0 .. kSkinCount - 1.
constexpr int kSkinCount = 8;
// The costume of skin `skin`: pieces worn over the body (head piece, belt and the outfit's
// jacket, gloves, cape ...). A costume never recolours the body itself: the level's colour
// theme keeps painting the body so the hero stays readable on that theme's floors, and the
// costume's own colours sit on top. An unknown skin gets just a plain black belt.
std::vector<FigurePiece> costumePieces(int skin);
// Dresses a model made by addHeroModel (its FigureRenderer) in skin `skin`, replacing the
// pieces it wore.
void setCostume(SceneObject& model, int skin);

}  // namespace kr
