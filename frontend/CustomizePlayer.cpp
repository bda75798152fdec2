/*
 * Dresses a hero by switching costume objects on and off. The worn skin is read from the store on
 * creation and again whenever ChangeSkin is called.
 */
#include "frontend/CustomizePlayer.h"

#include "common/game_services.h"
#include "core/settings_keys.h"
#include "engine/scene/engine.h"

namespace kr {

// Returns a pointer to the member list itself, not a copy: skin 0 gives CustomizationsSet1, and 8
// gives null.
std::vector<SceneObject*>* CustomizePlayer::set(int skin) {
    std::vector<SceneObject*>* sets[] = {
        &CustomizationsSet1, &CustomizationsSet2, &CustomizationsSet3, &CustomizationsSet4,
        &CustomizationsSet5, &CustomizationsSet6, &CustomizationsSet7, &CustomizationsSet8};
    return skin >= 0 && skin < 8 ? sets[skin] : nullptr;
}

void CustomizePlayer::onCreate() { ChangeSkin(); }

void CustomizePlayer::ChangeSkin() {
    int32_t worn = storedInt(engine(), keys::CurrentCar, 0);
    // All sets go off before the worn one goes on, so a piece listed in two sets still ends up
    // visible.
    for (int k = 0; k < 8; ++k)
        for (SceneObject* piece : *set(k))
            if (piece) piece->setActive(false);
    // A stored number outside 0..7 leaves the hero without costume objects.
    if (auto* pieces = set(worn))
        for (SceneObject* piece : *pieces)
            if (piece) piece->setActive(true);
}

}  // namespace kr
