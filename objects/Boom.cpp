/*
 * Runs the effect as one routine started at creation: progress r sets scale and alpha each frame,
 * and at 1 the object is destroyed.
 */
#include "objects/Boom.h"

#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"

namespace kr {

void Boom::onCreate() { startRoutine(Grow()); }

Routine Boom::Grow() {
    float r = 0;
    auto* renderer = object().getComponentInChildren<MeshRenderer>(true);
    for (;;) {
        if (r >= 1) {
            object().destroy();
            co_return;
        }
        float k = clamp01(r);
        object().setLocalScale(Vec3(2, 2, 2) * k);
        if (renderer)
            renderer->material().color = Color(color.r, color.g, color.b, lerp(color.a, 0.f, k));
        co_await nextFrame();
        // Five per second, so about 0.2 s in all; at r = 0.5 the scale is 1.
        r += time().frameTime() * 5;
    }
}

}  // namespace kr
