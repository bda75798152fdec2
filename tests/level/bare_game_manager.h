#pragma once
// Tests that drive GameManager without the level scene's content wire what they look at and
// leave the rest to stand-ins: empty objects and widgets, so the wiring checks of a debug build
// pass and the flow has nothing more to move than before.
#include <string>

#include "engine/scene/scene.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "level/GameManager.h"

namespace kr::test {

// Fills every scene-wired field of `gm` that is still empty with a stand-in.
inline void wireStandIns(Scene& s, GameManager& gm) {
    auto object = [&s](SceneObject*& field, const char* name) {
        if (!field) field = &s.createObject(name);
    };
    for (auto [field, name] : {std::pair{&gm.Player, "Player"},
                               {&gm.KillFeedback, "KillFeedback"},
                               {&gm.NavMeshHolder, "NavMeshHolder"},
                               {&gm.EnemiesHolder, "EnemiesHolder"},
                               {&gm.ParkourHolder, "ParkourHolder"},
                               {&gm.AmbienceHolder, "AmbienceHolder"},
                               {&gm.FloorHolder, "FloorHolder"},
                               {&gm.BombHolder, "BombHolder"},
                               {&gm.ResultSuccessUI, "ResultSuccess"},
                               {&gm.ResultFailureUI, "ResultFailure"},
                               {&gm.MainMenuUI, "MainMenu"},
                               {&gm.JoyStickObject, "JoyStick"},
                               {&gm.AppreciationTextUI, "AppreciationText"},
                               {&gm.PlayButtonTextUI, "PlayButtonText"},
                               {&gm.DemoLevel, "DemoLevel"},
                               {&gm.Notification, "Notification"},
                               {&gm.LevelCompletedTapToContinueObject, "TapToContinue"},
                               {&gm.SettingsUIObject, "Settings"},
                               {&gm.GDPRUIObject, "GDPR"},
                               {&gm.RateUsUIObject, "RateUs"},
                               {&gm.CostumeExcelemationIndicator, "CostumeIndicator"}})
        object(*field, name);
    for (auto [field, name] : {std::pair{&gm.LeveGameUI, "LevelText"},
                               {&gm.TotalCoinsCountUI, "CoinsCount"},
                               {&gm.EnemyCountUI, "EnemyCount"},
                               {&gm.BonusCoinsCountShowText, "BonusCoins"}})
        if (!*field) *field = &s.createObject(name).addComponent<UILabel>();
    if (!gm.LevelCompletedTapToContinueButton) {
        // No size: it never takes a press meant for the field.
        auto& b = s.createObject("ContinueButton").addComponent<UIButton>();
        b.size = {0, 0};
        gm.LevelCompletedTapToContinueButton = &b;
    }
}

// A GameManager on a bare main camera with stand-ins for everything it is wired to.
inline GameManager& addBareGameManager(Scene& s) {
    auto& cam = s.createObject("Main Camera");
    s.setMainCamera(&cam);
    auto& gm = cam.addComponent<GameManager>();
    wireStandIns(s, gm);
    return gm;
}

}  // namespace kr::test
