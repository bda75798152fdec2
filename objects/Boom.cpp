#include "objects/Boom.h"

#include "engine/scene/engine.h"

namespace kr {

void Boom::onCreate() { startRoutine(Grow()); }

Routine Boom::Grow() {
    float r = 0;
    for (;;) {
        if (r >= 1) {
            object().destroy();
            co_return;
        }
        object().setLocalScale(Vec3(2, 2, 2) * clamp01(r));
        co_await nextFrame();
        r += time().frameTime() * 5;
    }
}

}  // namespace kr
