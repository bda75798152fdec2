#include "enemies/GunManager.h"

#include "engine/scene/engine.h"

namespace kr {

void GunManager::afterFrame() {
    // Only drawn: nothing of the play reads where the gun is.
    if (!engine().drawsFrames) return;
    if (auto* gun = ActualGun.get())
        object().setPositionAndRotation(gun->position(), gun->rotation());
}

}  // namespace kr
