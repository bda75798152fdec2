/*
 * Lights the stars up to the one clicked and holds that value until it is confirmed. Confirming
 * stores the answer, reports it and closes the dialog.
 */
#include "frontend/RateStarsScript.h"

#include "common/game_services.h"
#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "monetization/ad_config.h"
#include "monetization/frontend_events.h"

namespace kr {

void RateStarsScript::ClickedStar(int32_t val) {
    selectedRating = val;
    // Clearing all stars first lets a lower choice shrink the row: 5 followed by 3 leaves only the
    // first three lit.
    for (SceneObject* star : Stars)
        if (star) star->setActive(false);
    for (int32_t i = 0; i < val && i < int32_t(Stars.size()); ++i)
        if (Stars[size_t(i)]) Stars[size_t(i)]->setActive(true);
}

void RateStarsScript::ConfirmRating() {
    GameManager* gm = scene().mainCameraComponent<GameManager>();
    // -1 means no star was clicked yet; the dialog stays open and nothing is stored or reported.
    if (selectedRating == -1) {
        if (gm) gm->Notify("Choose a star value");
        return;
    }
    // Only a five opens the store page; the steps below run for every rating.
    if (selectedRating == 5)
        if (UrlOpener* urls = engine().services.urls) urls->open(adConfig().storeUrl());
    storeInt(engine(), keys::ShowRateUs, 2);
    if (gm) {
        gm->PlayTapSound();
        gm->Notify("Thanks for rating");
    }
    reportRateUs(engine(), selectedRating);
    object().setActive(false);
}

}  // namespace kr
