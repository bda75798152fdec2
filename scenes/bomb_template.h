#pragma once
// The bomb: body, blast-volume trigger, countdown circle (SpriteCircle child) and its blast.
#include "engine/scene/template.h"

namespace kr {

// A bomb ready to be placed under the level's bomb holder; the trigger's radius is the blast
// radius.
Template bombTemplate();
constexpr float kBombBlastRadius = 2.0f;

}  // namespace kr
