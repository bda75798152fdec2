/*
 * Binds the sound key and its off mark to GameManager's master volume operation; the shared switch
 * functions do the rest.
 */
#include "frontend/Volume.h"

#include "core/settings_keys.h"
#include "frontend/setting_switch.h"
#include "level/GameManager.h"

namespace kr {

void Volume::onCreate() {
    initSettingSwitch(*this, keys::Volume, DisableObject, &GameManager::ChangeAudioSelection);
}

void Volume::Switch() {
    flipSettingSwitch(*this, keys::Volume, DisableObject, &GameManager::ChangeAudioSelection);
}

}  // namespace kr
