#pragma once
// Parkour templates on the "Parkour" layer: a solid collider (first on the object) plus an
// enclosing trigger volume, tags containing "Parkour", names containing "Flip" or "Slide". The
// template's y is the height it stands at above its floor.
#include <vector>

#include "engine/scene/template.h"

namespace kr {

// FlipBox, SlideBar, FlipWall, SlideGate, FlipLog, SlidePipe: generation uses the first ones
// first, so early levels meet one flip and one slide.
std::vector<Template> parkourTemplates();

}  // namespace kr
