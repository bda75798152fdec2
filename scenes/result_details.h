#pragma once
// What the result screens tell beyond their title: the kills and coins of the level, what
// killed the hero (with a ring round the enemy or bomb that did it), and tap-anywhere on the
// win screen.
namespace kr {

class GameManager;
class Scene;
class SceneObject;
class UIButton;

struct ResultDetailsSetup {
    SceneObject* uiRoot = nullptr;  // an always-active object that watches level starts
    SceneObject* winScreen = nullptr;
    SceneObject* loseScreen = nullptr;
    UIButton* continueButton = nullptr;  // the win screen's; a tap anywhere presses it
};

// Object names (for tests): WinStats, LoseStats, DeathCause, KillerRing, TapAnywhere.
void addResultDetails(Scene& scene, GameManager& gm, const ResultDetailsSetup& setup);

}  // namespace kr
