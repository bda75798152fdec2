/*
 * Binds the vibration key and its off mark to GameManager's haptics operation; the shared switch
 * functions do the reading, storing and applying.
 */
#include "frontend/Vibrate.h"

#include "core/settings_keys.h"
#include "frontend/setting_switch.h"
#include "level/GameManager.h"

namespace kr {

void Vibrate::onCreate() {
    initSettingSwitch(*this, keys::Vibrate, DisableObject, &GameManager::ChangeVibrationSelection);
}

void Vibrate::Switch() {
    flipSettingSwitch(*this, keys::Vibrate, DisableObject, &GameManager::ChangeVibrationSelection);
}

}  // namespace kr
