/*
 * Builds the platforms a level is put together from. Each template from floorTemplates() holds a
 * function that calls buildFloor with its look number. buildFloor creates the slab, gives its
 * FloorManager the materials, four barriers and confetti parent, and finally lets decorate add the
 * parts that differ between looks. Child positions are local to the floor, whose origin is the
 * centre of the walkable top.
 */
#include "scenes/floor_templates.h"

#include <string>

#include "core/color.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/scene.h"
#include "objects/FloorManager.h"
#include "scenes/level_parts.h"

namespace kr {

namespace {

constexpr float kThickness = 0.5f;
constexpr float kBarrierHeight = 0.8f;
constexpr float kBarrierWidth = 0.3f;

// The collider and the mesh take the same size, so the player is stopped where the barrier is
// seen.
SceneObject& barrier(Scene& scene, SceneObject& floor, const char* name, Vec3 at, Vec3 size) {
    SceneObject& b = scene.createObject(name, &floor);
    b.layer = level_layers::Barrier;
    b.setLocalPosition(at);
    addBox(b, size);
    addRenderer(b, sizedBox(size), level_materials::get(scene, level_materials::Obstacle));
    return b;
}

SceneObject& confettiBurst(Scene& scene, SceneObject& parent, Vec3 at, Color color) {
    SceneObject& c = scene.createObject("Confetti", &parent);
    c.setLocalPosition(at);
    auto& ps = c.addComponent<ParticleSystem>();
    ps.startColor = color;
    ps.startLifetime = 1.6f;
    ps.startSpeed = 6.f;
    ps.startSize = 0.15f;
    ps.gravity = 0.6f;
    ps.duration = 0.3f;
    ps.burstCount = 40;
    ps.spread = 35.f;
    ps.destroyWhenDone = false;  // a floor keeps its bursts for the next win of a retry
    ps.playOnActivate = true;
    // The burst itself is switched off while its parent stays on, so activating the parent alone
    // does not start it. With playOnActivate set, it fires when this object is activated.
    c.setActive(false);
    return c;
}

// Decoration of each look; nothing here collides, so every look plays the same.
void decorate(Scene& scene, SceneObject& floor, int look) {
    auto material = level_materials::get(scene, level_materials::Obstacle);
    // Look 0 matches neither branch and stays plain.
    if (look == 1) {
        for (float x : {-2.f, 2.f}) {
            SceneObject& s = scene.createObject("Stripe", &floor);
            // The stripe is 0.01 thick and centred at 0.005, so it lies on the slab from y = 0 to
            // 0.01 instead of sharing its surface.
            s.setLocalPosition({x, 0.005f, 0});
            addRenderer(s, sizedBox({0.25f, 0.01f, kFloorLength - 1.f}), material);
        }
    } else if (look == 2) {
        for (float x : {-1.f, 1.f})
            for (float z : {-1.f, 1.f}) {
                SceneObject& p = scene.createObject("Post", &floor);
                p.setLocalPosition(
                    {x * (kFloorWidth / 2), kBarrierHeight / 2 + 0.15f, z * (kFloorLength / 2)});
                addRenderer(p, sizedCylinder({0.45f, kBarrierHeight / 2 + 0.15f, 0.45f}), material);
            }
    }
}

SceneObject& buildFloor(Scene& scene, int look) {
    // The name equals the template's name in floorTemplates(); the layout report finds a copy's
    // template by that name, so change both together.
    SceneObject& floor = scene.createObject("Floor" + std::to_string(look));
    const Vec3 slab{kFloorWidth, kThickness, kFloorLength};
    addBox(floor, slab, {0, -kThickness / 2, 0});
    auto inactive = level_materials::get(scene, level_materials::InActive);
    // The slab hangs below the object, so the walkable top lies at the floor's y.
    addRenderer(floor, sizedBox(slab, {0, -kThickness / 2, 0}), inactive);
    auto& fm = floor.addComponent<FloorManager>();
    fm.inActiveMaterial = inactive;
    fm.activeMaterial = level_materials::get(scene, level_materials::FloorActive);
    // Barriers are centred on the floor's edges, so a width of 0.3 reaches 0.15 inwards and 0.15
    // outwards. Their centre height is 0.8 / 2 = 0.4, which stands them on the floor.
    const float hx = kFloorWidth / 2, hz = kFloorLength / 2, y = kBarrierHeight / 2;
    fm.BarrierRight = &barrier(scene, floor, "BarrierRight", {hx, y, 0},
                               {kBarrierWidth, kBarrierHeight, kFloorLength});
    fm.BarrierLeft = &barrier(scene, floor, "BarrierLeft", {-hx, y, 0},
                              {kBarrierWidth, kBarrierHeight, kFloorLength});
    fm.BarrierTop = &barrier(scene, floor, "BarrierTop", {0, y, hz},
                             {kFloorWidth, kBarrierHeight, kBarrierWidth});
    fm.BarrierBottom = &barrier(scene, floor, "BarrierBottom", {0, y, -hz},
                                {kFloorWidth, kBarrierHeight, kBarrierWidth});
    SceneObject& confetti = scene.createObject("ConfettiObject", &floor);
    confettiBurst(scene, confetti, {-hx + 0.5f, 0.2f, hz - 0.5f}, hexToColor("FFD84D"));
    confettiBurst(scene, confetti, {hx - 0.5f, 0.2f, hz - 0.5f}, hexToColor("FF5A8C"));
    confettiBurst(scene, confetti, {0, 0.2f, 0}, hexToColor("6BE37A"));
    fm.ConfettiObject = &confetti;
    decorate(scene, floor, look);
    return floor;
}

}  // namespace

std::vector<Template> floorTemplates() {
    std::vector<Template> out;
    // The position in the vector equals the look number. The lambda captures look by value because
    // it outlives the loop.
    for (int look = 0; look < 3; ++look)
        out.push_back({"Floor" + std::to_string(look),
                       [look](Scene& s) -> SceneObject& { return buildFloor(s, look); }});
    return out;
}

}  // namespace kr
