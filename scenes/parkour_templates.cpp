#include "scenes/parkour_templates.h"

#include <string>

#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"
#include "scenes/level_parts.h"

namespace kr {

namespace {

struct PieceShape {
    const char* name;
    Vec3 solid;    // size of the solid part
    float height;  // y of the piece's centre above its floor
    bool round;    // a cylinder lying along x instead of a box
};

// Flips jump over low solids; slides pass under raised bars (the trigger reaches the ground).
constexpr PieceShape kShapes[] = {
    {"FlipBox", {1.6f, 0.6f, 0.6f}, 0.3f, false},   {"SlideBar", {2.0f, 0.3f, 0.3f}, 1.15f, false},
    {"FlipWall", {2.4f, 0.8f, 0.35f}, 0.4f, false}, {"SlideGate", {2.6f, 0.35f, 0.5f}, 1.2f, false},
    {"FlipLog", {2.0f, 0.5f, 0.5f}, 0.25f, true},   {"SlidePipe", {2.2f, 0.4f, 0.4f}, 1.1f, true},
};

SceneObject& buildPiece(Scene& scene, const PieceShape& shape) {
    SceneObject& piece = scene.createObject(shape.name);
    piece.tag = "Parkour";
    piece.layer = level_layers::Parkour;
    piece.setPosition({0, shape.height, 0});
    auto material = level_materials::get(scene, level_materials::Parkour);
    addBox(piece, shape.solid);
    // The trigger encloses the solid and reaches down to the floor, so a run meets it first.
    const float below = shape.height;
    const Vec3 volume{shape.solid.x + 0.6f, shape.solid.y + below + 0.4f, shape.solid.z + 1.4f};
    addBox(piece, volume, {0, (0.4f - below) / 2.f, 0}, true);
    if (shape.round) {
        SceneObject& visual = scene.createObject("Visual", &piece);
        visual.setLocalEulerAngles({0, 0, 90});
        addRenderer(visual, sizedCylinder({shape.solid.y, shape.solid.x / 2.f, shape.solid.z}),
                    material);
    } else {
        addRenderer(piece, sizedBox(shape.solid), material);
    }
    // Posts carry raised bars down to the floor; they are drawn only.
    if (shape.height > 0.8f)
        for (float side : {-1.f, 1.f}) {
            SceneObject& post = scene.createObject("Post", &piece);
            post.setLocalPosition({side * shape.solid.x / 2.f, -shape.height / 2.f, 0});
            addRenderer(post, sizedBox({0.12f, shape.height, 0.12f}), material);
        }
    return piece;
}

}  // namespace

std::vector<Template> parkourTemplates() {
    std::vector<Template> out;
    for (const PieceShape& s : kShapes)
        out.push_back(
            {s.name, [&s](Scene& scene) -> SceneObject& { return buildPiece(scene, s); }});
    return out;
}

}  // namespace kr
