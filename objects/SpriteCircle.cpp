#include "objects/SpriteCircle.h"

#include "engine/scene/engine.h"

namespace kr {

void SpriteCircle::onActivate() { startRoutine(Grow()); }

Routine SpriteCircle::Grow() {
    float r = 0;
    for (;;) {
        if (r >= 1) {
            object().destroy();
            co_return;
        }
        r += time().frameTime() * 4;
        object().setLocalScale(Vec3::one() * clamp01(r));
        co_await nextFrame();
    }
}

}  // namespace kr
