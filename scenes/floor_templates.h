#pragma once
// Floor templates: 8 x 10 platforms with their top at y = 0, a barrier on each edge, a confetti
// parent with three bursts, and the inactive and active looks.
#include <vector>

#include "engine/scene/template.h"

namespace kr {

constexpr float kFloorWidth = 8.f;    // along x
constexpr float kFloorLength = 10.f;  // along z

// Three looks of the same platform (plain, striped, with corner posts).
std::vector<Template> floorTemplates();

}  // namespace kr
