#pragma once
// The level flow on the main camera: one level from scene load to its acknowledged result,
// its layout from the level number, its colour theme, the follow camera, the dialogs and the
// rewarded bonus. Every other component finds it on the scene's main camera.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/color.h"
#include "core/math.h"
#include "core/services.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/scene/template.h"

namespace kr {

struct Material;
using MaterialPtr = std::shared_ptr<Material>;
class UILabel;
class UIButton;
class DisableButton;

class GameManager : public Component {
  public:
    GameManager();

    // Fields in declaration order; scene-wired ones are public.
    SceneObject* Player = nullptr;
    SceneObject* KillFeedback = nullptr;

  private:
    Vec3 cameraIntialPosition;

  public:
    SceneObject* NavMeshHolder = nullptr;
    SceneObject* EnemiesHolder = nullptr;
    SceneObject* ParkourHolder = nullptr;
    SceneObject* AmbienceHolder = nullptr;
    SceneObject* FloorHolder = nullptr;
    SceneObject* BombHolder = nullptr;

  private:
    std::vector<SceneObject*> AllFloors;

  public:
    std::vector<Template> Trees;
    std::vector<Template> Enemies;
    std::vector<Template> Parkours;
    std::vector<Template> Floor;
    bool hasGameFinished = true;

  private:
    bool hasPlayerWon = false;

  public:
    SceneObject* ResultSuccessUI = nullptr;
    SceneObject* ResultFailureUI = nullptr;
    SceneObject* MainMenuUI = nullptr;
    SceneObject* JoyStickObject = nullptr;
    SceneObject* AppreciationTextUI = nullptr;
    SceneObject* PlayButtonTextUI = nullptr;
    SceneObject* DemoLevel = nullptr;

  private:
    std::array<std::string, 6> AppreciationTextContents;
    int totalEnemies = 0;
    std::vector<SceneObject*> AllEnemies;
    bool zoomAnimation = false;

  public:
    UILabel* LeveGameUI = nullptr;
    UILabel* TotalCoinsCountUI = nullptr;
    UILabel* EnemyCountUI = nullptr;

  private:
    std::array<std::string, 4> playerColor, enemyColor, obstacleColor;

  public:
    SceneObject* Notification = nullptr;
    UIButton* LevelCompletedTapToContinueButton = nullptr;
    SceneObject* LevelCompletedTapToContinueObject = nullptr;
    SceneObject* SettingsUIObject = nullptr;
    SceneObject* GDPRUIObject = nullptr;
    SceneObject* RateUsUIObject = nullptr;
    SceneObject* CostumeExcelemationIndicator = nullptr;
    UILabel* BonusCoinsCountShowText = nullptr;

  private:
    bool hasRewardReceieved = false;

  public:
    std::vector<DisableButton*> DisableVideoPlayForRewardButtons;
    MaterialPtr playerMaterial, enemyMaterial, obstacleMaterial, inActiveMaterial, treeDarkMaterial,
        treeLightMaterial;

  private:
    float timeInGame = 0;
    // The generator's tables live with CalculateRandom; these views keep them on the class.
    std::span<const int32_t> primeSeries, additionSeries, multiplicationSeries;

  public:
    // Level flow. Scene load is the creation hook.
    void onCreate() override;
    void StartGame();
    void EnemyAdded(SceneObject* enemy);
    void EnemyKilled();
    void PlayerKilled();
    void ReplayScene();

    // Colour themes.
    static Color hexToColor(const std::string& hex);

    // Camera: follow after every per-frame update, and the show-off zooms.
    void afterFrame() override;
    void AwesomeMovement();
    Routine ShowOffZoomIn();
    Routine ShowOffZoomOut();
    void RotateTowards(SceneObject& target);

    // Settings and dialogs (buttons).
    void PlayTapSound();
    void ChangeAudioSelection(bool val);
    void ChangeVibrationSelection(bool val);
    void InitialiseSoundAndVibration();
    void OpenSettings();
    void CloseSettings();
    void OpenRateUs();
    void CloseRateUs();
    void OpenGDPRSettings();
    void AcceptGDPRSettings();
    void OpenPrivacyPolicy();
    void CustomizeSceneOpen();
    void Notify(const std::string& val);
    // Once per run, when the store cannot save: the player is told that progress waits.
    void NoticeUnsavedProgress();

    // Rewarded bonus.
    void PlayRewardedVideo();
    void RewardedVideoBonus();
    Routine BonusCollectedAnimation();

    // Analytics: the seven level parameters every level event begins with.
    AnalyticsParams GetBasicReport();

    // Read-only views of the private state, for the HUD tools and tests.
    const std::vector<SceneObject*>& allFloors() const { return AllFloors; }
    const std::vector<SceneObject*>& allEnemies() const { return AllEnemies; }
    int enemiesStanding() const { return totalEnemies; }
    bool playerHasWon() const { return hasPlayerWon; }
    bool zooming() const { return zoomAnimation; }
    bool rewardReceived() const { return hasRewardReceieved; }
    float levelTime() const { return timeInGame; }
    Vec3 cameraStartOffset() const { return cameraIntialPosition; }
    // Told of every floor, enemy, tree and parkour piece the build places, with the index of
    // the floor it belongs to; for the level inspector, which sets it before the scene's build
    // ends.
    std::function<void(SceneObject& placed, int floor)> placementObserver;

  private:
    void GameFinished(bool hasWon);
    Routine GameFinishedAnimation(bool hasWon);

    // Level number generator.
    int32_t CalculateRandom(int32_t level, int32_t val) const;
    int32_t CalculateRandom(int32_t level) const;

    // Generation, in this order at scene load.
    void FloorGeneration();
    void TreeGeneration();
    void EnemyGeneration();
    void ParkourGeneration();
    void InitialiseNavMeshSetUps();

    void ChangeColor(int colorIndex);

    Routine ShowOffZoom(float sign);
    void placed(SceneObject& o, int floor);
    void setEnemyCountLabel();
    void playKillFeedback();
    void reportLevelEvent(const std::string& name, AnalyticsParams params);
    void reportLevelFinish(bool hasWon);
};

}  // namespace kr
