#include "enemies/GunManager.h"

namespace kr {

void GunManager::afterFrame() {
    if (auto* gun = ActualGun.get())
        object().setPositionAndRotation(gun->position(), gun->rotation());
}

}  // namespace kr
