/*
 * Runs a routine from onActivate that grows the object to scale 1 while its sprite fades, then
 * destroys it.
 */
#include "objects/SpriteCircle.h"

#include "engine/render/sprite_renderer.h"
#include "engine/scene/engine.h"

namespace kr {

void SpriteCircle::onActivate() { startRoutine(Grow()); }

Routine SpriteCircle::Grow() {
    auto* sprite = object().getComponent<SpriteRenderer>();
    float r = 0;
    if (sprite) color = Color(sprite->color.r, sprite->color.g, sprite->color.b, 1);
    for (;;) {
        if (r >= 1) {
            object().destroy();
            co_return;
        }
        // Four per second, about 0.25 s in all. Advancing before drawing lets full size show for a
        // frame before the end.
        r += time().frameTime() * 4;
        float k = clamp01(r);
        object().setLocalScale(Vec3::one() * k);
        if (sprite) sprite->color = Color(color.r, color.g, color.b, lerp(1.f, 0.f, k));
        co_await nextFrame();
    }
}

}  // namespace kr
