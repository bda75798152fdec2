#pragma once
// Floor templates: 8 x 10 platforms with their top at y = 0, a barrier on each edge, a confetti
// parent with three bursts, and the inactive and active looks.
#include <vector>

#include "common/floor_size.h"
#include "engine/scene/template.h"

namespace kr {

// Three looks of the same platform (plain, striped, with corner posts).
std::vector<Template> floorTemplates();

}  // namespace kr
