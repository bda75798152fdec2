#pragma once
// Common base of everything the renderer draws, so it finds them in one pass over a scene.
#include "engine/scene/component.h"

namespace kr {

enum class RenderKind { Mesh, Sprite, Trail, Particles, Figure };

class RenderComponent : public Component {
  public:
    virtual RenderKind renderKind() const = 0;
};

}  // namespace kr
