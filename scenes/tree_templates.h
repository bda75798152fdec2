#pragma once
// Tree templates: two coloured children (each with its own renderer, light and dark tree
// materials), a collider, a rigid body so contacts are reported, and TreeScript.
#include <vector>

#include "engine/scene/template.h"

namespace kr {

// Pine, round, tall double crown and block tree.
std::vector<Template> treeTemplates();

}  // namespace kr
