/*
 * Loads or flips a stored on/off choice and passes it to the GameManager on the main camera.
 */
#include "frontend/setting_switch.h"

#include "common/game_services.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"

namespace kr {

namespace {

// Without a GameManager on the main camera nothing is applied, though a flip is still stored and
// marked.
void apply(Component& self, ApplyChoice op, bool on) {
    if (GameManager* gm = self.scene().mainCameraComponent<GameManager>()) (gm->*op)(on);
}

}  // namespace

void initSettingSwitch(Component& self, const std::string& key, SceneObject* offMark,
                       ApplyChoice op) {
    if (storedInt(self.engine(), key, 1) == 1) {
        if (offMark) offMark->setActive(false);
        apply(self, op, true);
    } else {
        apply(self, op, false);
    }
}

void flipSettingSwitch(Component& self, const std::string& key, SceneObject* offMark,
                       ApplyChoice op) {
    bool wasOn = storedInt(self.engine(), key, 1) == 1;
    // The mark takes the old state: a switch that was on is now off, so its off mark appears.
    if (offMark) offMark->setActive(wasOn);
    storeInt(self.engine(), key, wasOn ? 0 : 1);
    apply(self, op, !wasOn);
}

}  // namespace kr
