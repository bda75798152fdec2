#pragma once
// The level scene's dialogs around the play field, added by the level scene's builder while
// its build is open (so GameManager's fields are wired before its onCreate): settings panel
// with the sound and vibration switches, consent screen with the privacy link, rate-us dialog
// with five stars, message popup, shop button with its mark, reward buttons with the bonus
// label, the coin celebration and the costume sets on the hero, and the ad overlays.
#include <vector>

#include "scenes/dialog_widgets.h"

namespace kr {

class GameManager;
class Scene;
class SceneObject;

struct LevelDialogsSetup {
    SceneObject* uiRoot = nullptr;      // parent of the dialogs; null: scene roots
    SceneObject* mainMenu = nullptr;    // receives the settings and shop buttons
    SceneObject* winScreen = nullptr;   // receives a reward button and the bonus label
    SceneObject* loseScreen = nullptr;  // receives a reward button
    SceneObject* hero = nullptr;        // receives the coin celebration and the costume sets
};

struct LevelDialogs {
    SceneObject* settingsButton = nullptr;
    SceneObject* settingsPanel = nullptr;
    SceneObject* soundSwitch = nullptr;
    SceneObject* vibrationSwitch = nullptr;
    SceneObject* consentScreen = nullptr;
    SceneObject* rateUsDialog = nullptr;
    SceneObject* notification = nullptr;
    SceneObject* shopButton = nullptr;
    SceneObject* costumeMark = nullptr;
    std::vector<SceneObject*> rewardButtons;
    SceneObject* celebration = nullptr;
    std::vector<SceneObject*> bonusCoins;
};

// Builds the dialogs and wires GameManager's Notification, SettingsUIObject, GDPRUIObject,
// RateUsUIObject, CostumeExcelemationIndicator, BonusCoinsCountShowText and
// DisableVideoPlayForRewardButtons, and the hero's BonusCoinsBundle fields. Object names
// (for taps in tests): SettingsButton, ShopButton, SoundSwitch, VibrationSwitch,
// CloseSettings, PrivacyPolicy, AcceptGDPR, Star1..Star5, RateConfirm, RateClose,
// RewardButtonWin, RewardButtonLose, Notification/NotificationText.
LevelDialogs addLevelDialogs(Scene& scene, GameManager& gm, const LevelDialogsSetup& setup);

// Full-screen interstitial / rewarded overlays with their close button and the banner strip,
// drawn from the ad service's state. Every scene has one; a second call returns the first.
SceneObject& addAdOverlay(Scene& scene);

}  // namespace kr
