// First body while the particle systems land.
#include "level/ChangeChildrenColor.h"

namespace kr {

void ChangeChildrenColor::ChangeColor(Color) {}

}  // namespace kr
