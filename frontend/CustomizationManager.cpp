/*
 * Ties the shop together from the camera object. Cards call in after changing the store, and
 * ClearAllSelection then brings the card marks, balance label, costume and turntable effect in
 * line with it. Nothing is cached here: balance and choices are read from the store each time.
 */
#include "frontend/CustomizationManager.h"

#include "common/game_services.h"
#include "core/settings_keys.h"
#include "core/wiring.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_label.h"
#include "frontend/AutoRotate.h"
#include "frontend/Cards.h"
#include "frontend/CustomizePlayer.h"
#include "frontend/notify_popup.h"

namespace kr {

namespace {

constexpr int kLevelSceneIndex = 1;

}  // namespace

void CustomizationManager::onCreate() {
    if (KR_WIRED(totalAmount))
        totalAmount->setText("$" + std::to_string(storedInt(engine(), keys::Coins, 0)));
    // The shop is silent while sound is off.
    if (auto* listener = object().getComponent<AudioListener>())
        listener->setEnabled(storedInt(engine(), keys::Volume, 1) == 1);
}

// Call it after the new coins and worn skin are stored; called earlier, it would redraw the old
// state.
void CustomizationManager::ClearAllSelection() {
    // Null entries and objects without the component are skipped. The kr:: is needed because the
    // member Cards hides the class of that name.
    for (SceneObject* card : Cards)
        if (auto* c = card ? card->getComponent<kr::Cards>() : nullptr) c->ClearSelection();
    if (KR_WIRED(totalAmount))
        totalAmount->setText("$" + std::to_string(storedInt(engine(), keys::Coins, 0)));
    if (auto* dress = KR_WIRED(Player) ? Player->getComponent<CustomizePlayer>() : nullptr)
        dress->ChangeSkin();
    // Comes after the skin change, so the effect restarts with the new costume already on.
    DressChange();
}

void CustomizationManager::PlayTapSound() {
    if (auto* tap = object().getComponent<AudioSource>()) tap->play();
    playHaptic(engine());
}

void CustomizationManager::Notify(const std::string& val) { notifyPopup(Notification, val); }

void CustomizationManager::DressChange() {
    if (auto* turntable = KR_WIRED(Player) ? Player->getComponent<AutoRotate>() : nullptr)
        turntable->DressChange();
}

void CustomizationManager::OpenLevel() { engine().loadScene(kLevelSceneIndex); }

}  // namespace kr
