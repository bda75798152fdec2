#pragma once
// A jointed humanoid built from primitives and posed by the Animator on the same object. The
// figure stands on its object's origin facing +z, about 1.8 units tall at scale 1.
#include <memory>
#include <vector>

#include "core/math.h"
#include "engine/animation/pose.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_component.h"
#include "engine/scene/ref.h"

namespace kr {

class Animator;

// A costume piece (hat, mask, belt) carried by a joint; placed in the joint's frame.
struct FigurePiece {
    Joint joint = Head;
    std::shared_ptr<Mesh> mesh;
    MaterialPtr material;  // empty: the body's material
    Vec3 offset;
    Vec3 scale{1, 1, 1};
    Quat rotation;
};

// One block of the body: a box (or a ball) centred in its joint's frame.
struct FigurePart {
    Joint joint;
    Vec3 centre;
    Vec3 size;
    bool round = false;
};

class FigureRenderer : public RenderComponent {
  public:
    RenderKind renderKind() const override { return RenderKind::Figure; }

    MaterialPtr bodyMaterial;
    float scale = 1;
    std::vector<FigurePiece> pieces;
    // The soft shadow on the ground under the figure, in body units; 0 = none.
    float shadowRadius = 0.45f;

    // The figure's own copy of its body material (a bullet death fades only this one).
    Material& material() { return ownMaterial(bodyMaterial, ownMaterial_); }
    bool hasOwnMaterial() const { return ownMaterial_; }

    // The animator's pose, or the rest pose without one.
    const Pose& pose() const;
    // Every joint's frame in world space for the current pose and placement.
    void jointMatrices(Mat4 out[kJointCount]) const;
    // One joint's frame, the same as jointMatrices gives, from its own bones only.
    Mat4 jointMatrix(Joint j) const;
    Vec3 jointPosition(Joint j) const;

    // The blocks the body is built of, each hanging on a joint.
    static const std::vector<FigurePart>& bodyParts();

  private:
    mutable Ref<Animator> animator_;
    bool ownMaterial_ = false;
};

}  // namespace kr
