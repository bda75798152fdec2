/*
 * Recolours the particle systems on the listed objects, skipping null entries and objects without
 * one.
 */
#include "level/ChangeChildrenColor.h"

#include "engine/render/particle_system.h"
#include "engine/scene/object.h"

namespace kr {

void ChangeChildrenColor::ChangeColor(Color color) {
    for (SceneObject* o : Childrens) {
        auto* ps = o ? o->getComponent<ParticleSystem>() : nullptr;
        if (!ps) continue;
        // Only the start colour's red, green and blue are replaced.
        ps->startColor = Color(color.r, color.g, color.b, ps->startColor.a);
    }
}

}  // namespace kr
