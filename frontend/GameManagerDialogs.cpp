// Settings, consent, rate-us and message dialogs of the level scene, and the tap sound.
#include <string>

#include "core/settings_keys.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "level/GameManager.h"
#include "level/game_services.h"

#ifndef KICKRUN_PRIVACY_POLICY_URL
#define KICKRUN_PRIVACY_POLICY_URL "https://kickrun.example.com/privacy"
#endif

namespace kr {

namespace {

void show(SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void GameManager::PlayTapSound() {
    if (auto* a = object().getComponent<AudioSource>()) a->play();
}

void GameManager::ChangeAudioSelection(bool val) {
    engine().masterVolume = val ? 1.f : 0.f;
    PlayTapSound();
}

void GameManager::ChangeVibrationSelection(bool val) {
    PlayTapSound();
    if (engine().services.haptics) engine().services.haptics->setEnabled(val);
}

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
    storeInt(engine(), keys::ShowRateUs, storedInt(engine(), keys::ShowRateUs, 0) + 1);
    AnalyticsParams p;
    p.add("show_reason", std::string("new_player"));
    p.add("rate_result", int32_t(0));
    reportEvent(engine(), "rate_us", p);
}

void GameManager::OpenGDPRSettings() {
    PlayTapSound();
    show(GDPRUIObject, true);
}

void GameManager::AcceptGDPRSettings() {
    PlayTapSound();
    storeInt(engine(), keys::NeedToShowGDPR, 1);
    show(GDPRUIObject, false);
}

void GameManager::OpenPrivacyPolicy() {
    PlayTapSound();
    if (engine().services.urls) engine().services.urls->open(KICKRUN_PRIVACY_POLICY_URL);
}

void GameManager::CustomizeSceneOpen() {
    PlayTapSound();
    engine().loadScene(2);
}

void GameManager::Notify(const std::string& val) {
    if (!Notification) return;
    Notification->setActive(false);
    if (SceneObject* c = Notification->child(0))
        if (auto* label = c->getComponent<UILabel>()) label->setText(val);
    Notification->setActive(true);
}

}  // namespace kr
