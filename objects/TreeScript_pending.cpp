// First bodies while the physics facility lands.
#include "objects/TreeScript.h"

namespace kr {

void TreeScript::onActivate() {}
void TreeScript::onContactBegin(const Contact&) {}
void TreeScript::Initialise() { noBlast = false; }
Routine TreeScript::settle() { co_return; }

}  // namespace kr
