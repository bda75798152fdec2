#include "player/PlayerMovement.h"

#include "engine/scene/engine.h"

namespace kr {

void PlayerMovement::onCreate() {}
void PlayerMovement::onFrame() {}
void PlayerMovement::onTriggerBegin(Collider&) {}
void PlayerMovement::onTriggerEnd(Collider&) {}
void PlayerMovement::onContactBegin(const Contact&) {}
void PlayerMovement::onContactStay(const Contact&) {}
void PlayerMovement::onContactEnd(const Contact&) {}
void PlayerMovement::forwardStep() {}
void PlayerMovement::ignorePiece(SceneObject&, bool) {}

}  // namespace kr
