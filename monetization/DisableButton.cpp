#include "monetization/DisableButton.h"

namespace kr {

void DisableButton::DisableObject() {}

}  // namespace kr
