#include "objects/bomb.h"

namespace kr {

void bomb::onCreate() {}
void bomb::onTriggerBegin(Collider&) {}
void bomb::onTriggerEnd(Collider&) {}
void bomb::onContactBegin(const Contact&) {}
void bomb::onContactStay(const Contact&) {}
void bomb::ResetBomb() {
    object().setActive(true);
    playerIn = false;
}
Routine bomb::Countdown() { co_return; }
void bomb::setCircle(float, Color) {}

}  // namespace kr
