#pragma once
// Draws a mesh with a material at its object's placement.
#include <functional>
#include <memory>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_component.h"

namespace kr {

class MeshRenderer : public RenderComponent {
  public:
    RenderKind renderKind() const override { return RenderKind::Mesh; }
    std::shared_ptr<Mesh> mesh;
    // Shared with every renderer that holds the same material, until material() is called.
    MaterialPtr sharedMaterial;
    // Radius of the soft shadow darkening the ground under this object (characters); 0 = none.
    float blobShadow = 0;
    // Multiplies the material's alpha; below 1 the mesh is drawn in the translucent pass
    // (scenery faded out of the camera's way).
    float opacity = 1.f;
    // A flat mark lying on the ground (the view cone's fan): lit as a surface facing straight
    // up, with no character shadows on it, which lets the renderer draw it the cheap way.
    bool flatOnGround = false;
    // Set by an owner that builds `mesh` only when somebody looks (the view cone's fan): it
    // brings the mesh up to date. The renderer calls it before it reads the mesh, and so does
    // every other reader (currentMesh).
    std::function<void()> refresh;
    const std::shared_ptr<Mesh>& currentMesh() {
        if (refresh) refresh();
        return mesh;
    }

    // This renderer's own copy of its material, made on the first call; later changes to the
    // shared material no longer show here.
    Material& material() { return ownMaterial(sharedMaterial, ownMaterial_); }
    bool hasOwnMaterial() const { return ownMaterial_; }

  private:
    bool ownMaterial_ = false;
};

}  // namespace kr
