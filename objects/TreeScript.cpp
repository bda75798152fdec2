#include "objects/TreeScript.h"

#include "engine/physics/rigidbody.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace kr {

void TreeScript::onActivate() { startRoutine(settle()); }

// After the window the tree needs no body: it stays where it stands for the rest of the level.
Routine TreeScript::settle() {
    co_await wait(0.25f);
    if (auto* rb = object().getComponent<Rigidbody>()) scene().destroy(*rb);
    noBlast = true;
}

void TreeScript::Initialise() { noBlast = false; }

void TreeScript::onContactBegin(const Contact&) {
    if (!noBlast) object().destroy();
}

}  // namespace kr
