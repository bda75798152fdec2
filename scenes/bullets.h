#pragma once
// Bullet templates by type (0 straight, 1 curving), named with "Bullet".
#include "engine/scene/template.h"

namespace kr {

// Type 0 or 1; any other value gives the type-0 template.
Template bulletTemplate(int type);

}  // namespace kr
