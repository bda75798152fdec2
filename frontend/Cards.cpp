/*
 * Keeps one card's ownership and selection in the settings store and mirrors them in its marker
 * objects. A press either wears an owned skin or tries to buy a locked one. Both paths store the
 * new state first and then have the shop refresh all cards, the balance and the hero, since those
 * read the store again.
 */
#include "frontend/Cards.h"

#include <string>

#include "common/game_services.h"
#include "core/settings_keys.h"
#include "core/wiring.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_label.h"
#include "frontend/CustomizationManager.h"
#include "monetization/frontend_events.h"

namespace kr {

namespace {

void show(SceneObject* o, bool on) {
    if (o) o->setActive(on);
}

}  // namespace

void Cards::onCreate() {
    // Skin 0 is free: ownership is stored before the read below, so even an empty store shows it
    // unlocked.
    if (index == 0) storeInt(engine(), keys::PurchasedCard(0), 1);
    bool owned = storedInt(engine(), keys::PurchasedCard(index), 0) == 1;
    show(UnlockedObject, owned);
    show(LockedObject, !owned);
    ClearSelection();
    if (KR_WIRED(TextAmount))
        TextAmount->setText("$" + std::to_string(CustomizationManager::kPrice));
}

void Cards::ClearSelection() {
    // With nothing stored the worn skin counts as 0, so the first card is marked.
    show(SelectedObject, storedInt(engine(), keys::CurrentCar, 0) == index);
}

void Cards::ButtonPressed() {
    auto* shop = scene().mainCameraComponent<CustomizationManager>();
    if (shop) shop->PlayTapSound();
    playHaptic(engine());
    int32_t coins = storedInt(engine(), keys::Coins, 0);
    if (storedInt(engine(), keys::PurchasedCard(index), 0) == 1) {
        storeInt(engine(), keys::CurrentCar, index);
        if (shop) {
            shop->ClearAllSelection();
            shop->Notify("Costume Selected");
        }
        return;
    }
    // Exactly the price is not enough: the balance must exceed it.
    if (coins > CustomizationManager::kPrice) {
        // With 251 coins the purchase leaves 1; with 250 it falls through to the refusal at the
        // end and nothing is stored.
        storeInt(engine(), keys::Coins, coins - CustomizationManager::kPrice);
        storeInt(engine(), keys::PurchasedCard(index), 1);
        // Must precede ClearAllSelection, which makes every card compare its index with this
        // value.
        storeInt(engine(), keys::CurrentCar, index);
        show(UnlockedObject, true);
        show(LockedObject, false);
        if (shop) {
            shop->ClearAllSelection();
            shop->Notify("Costume Purchased");
        }
        reportSkinUnlock(engine(), index);
        return;
    }
    if (shop) shop->Notify("Not Enought Money");
}

}  // namespace kr
