// Settings, consent, rate-us and message dialogs of the level scene, and the tap sound.
#include <cstdint>
#include <string>

#include "common/game_services.h"
#include "core/settings_keys.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "frontend/notify_popup.h"
#include "level/GameManager.h"
#include "monetization/ad_config.h"
#include "monetization/frontend_events.h"

namespace kr {

namespace {

constexpr int kShopSceneIndex = 2;

// Dialog objects may be left unwired; a null one is ignored.
void show(SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void GameManager::PlayTapSound() {
    if (auto* a = object().getComponent<AudioSource>()) a->play();
}

// Applies the choice but does not store it; the settings switch writes the key itself. Volume is
// either full or zero.
void GameManager::ChangeAudioSelection(bool val) {
    engine().masterVolume = val ? 1.f : 0.f;
    PlayTapSound();
}

void GameManager::ChangeVibrationSelection(bool val) {
    PlayTapSound();
    // The haptics service is optional; without it only the tap sound remains.
    if (engine().services.haptics) engine().services.haptics->setEnabled(val);
}

// Applies both stored choices. A missing key reads as 1, so sound and vibration start on, and any
// stored value other than 1 counts as off.
void GameManager::InitialiseSoundAndVibration() {
    ChangeVibrationSelection(storedInt(engine(), keys::Vibrate, 1) == 1);
    engine().masterVolume = storedInt(engine(), keys::Volume, 1) == 1 ? 1.f : 0.f;
    PlayTapSound();
}

void GameManager::OpenSettings() {
    PlayTapSound();
    show(SettingsUIObject, true);
}

void GameManager::CloseSettings() {
    PlayTapSound();
    show(SettingsUIObject, false);
}

void GameManager::OpenRateUs() {
    PlayTapSound();
    show(RateUsUIObject, true);
}

void GameManager::CloseRateUs() {
    PlayTapSound();
    show(RateUsUIObject, false);
    // Saturates, so a hand-edited huge count cannot wrap round to "never answered".
    const int32_t answered = storedInt(engine(), keys::ShowRateUs, 0);
    // Each dismissal adds one to the count, so a first close turns 0 into 1. Confirming a rating
    // writes 2 to the same key instead.
    storeInt(engine(), keys::ShowRateUs, answered < INT32_MAX ? answered + 1 : answered);
    // Rating 0 reports a dialog closed without a rating; a confirmed one reports the chosen star
    // value.
    reportRateUs(engine(), 0);
}

void GameManager::OpenGDPRSettings() {
    PlayTapSound();
    show(GDPRUIObject, true);
}

void GameManager::AcceptGDPRSettings() {
    PlayTapSound();
    // Accepting stores 1 under this key; opening the dialog leaves it untouched.
    storeInt(engine(), keys::NeedToShowGDPR, 1);
    show(GDPRUIObject, false);
}

void GameManager::OpenPrivacyPolicy() {
    PlayTapSound();
    // Without a URL opener the press only makes the tap sound.
    if (UrlOpener* urls = engine().services.urls) urls->open(adConfig().privacyPolicyUrl);
}

void GameManager::CustomizeSceneOpen() {
    PlayTapSound();
    engine().loadScene(kShopSceneIndex);
}

void GameManager::Notify(const std::string& val) { notifyPopup(Notification, val); }

void GameManager::NoticeUnsavedProgress() {
    SettingsStore* settings = engine().services.settings;
    // The null check comes first, so a run without a settings store shows no notice. The take call
    // decides whether one is due.
    if (settings && settings->takeCannotSaveNotice()) Notify("Cannot save progress now");
}

}  // namespace kr
