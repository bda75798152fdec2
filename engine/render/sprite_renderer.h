#pragma once
// Flat marks drawn by shape (no image files): blast circles, rings, alert and death marks, coins.
#include "core/color.h"
#include "core/math.h"
#include "engine/render/render_component.h"

namespace kr {

enum class SpriteShape { Circle, Ring, Disc, Exclamation, Skull, Coin, Star };

class SpriteRenderer : public RenderComponent {
  public:
    RenderKind renderKind() const override { return RenderKind::Sprite; }
    SpriteShape shape = SpriteShape::Circle;
    Color color = Color::white();
    // In scene units before the object's scale.
    Vec2 size{1, 1};
    // Flat on the object's local XZ plane, unless it turns to face the camera.
    bool billboard = false;
};

}  // namespace kr
