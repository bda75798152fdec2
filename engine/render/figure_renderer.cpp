/*
 * Turns a pose into world-space joint frames by chaining fixed bone offsets and the pose's
 * rotations down from the hips. jointMatrices fills the whole skeleton, while jointMatrix walks a
 * single chain and jointPosition takes its origin. Both walks must apply the same root, scale and
 * offsets, or the two answers for a joint drift apart.
 */
#include "engine/render/figure_renderer.h"

#include "engine/animation/animator.h"
#include "engine/scene/object.h"

namespace kr {

namespace {

// The offset is in the parent's frame, before this joint's own rotation. Hips names itself as
// parent, which marks the root.
struct Bone {
    Joint parent;
    Vec3 offset;
};

// Left is -x: the figure faces +z with +x on its right.
const Bone kBones[kJointCount] = {
    {Hips, {0, 0.95f, 0}},           {Hips, {0, 0.1f, 0}},           {Spine, {0, 0.22f, 0}},
    {Chest, {0, 0.32f, 0}},          {Neck, {0, 0.08f, 0}},          {Chest, {-0.27f, 0.27f, 0}},
    {LeftUpperArm, {0, -0.3f, 0}},   {Chest, {0.27f, 0.27f, 0}},     {RightUpperArm, {0, -0.3f, 0}},
    {Hips, {-0.1f, -0.06f, 0}},      {LeftUpperLeg, {0, -0.42f, 0}}, {Hips, {0.1f, -0.06f, 0}},
    {RightUpperLeg, {0, -0.42f, 0}},
};

}  // namespace

const std::vector<FigurePart>& FigureRenderer::bodyParts() {
    static const std::vector<FigurePart> parts = {
        {Hips, {0, 0, 0}, {0.34f, 0.18f, 0.2f}},
        {Spine, {0, 0.11f, 0}, {0.3f, 0.24f, 0.18f}},
        {Chest, {0, 0.15f, 0}, {0.44f, 0.32f, 0.24f}},
        {Neck, {0, 0.04f, 0}, {0.1f, 0.1f, 0.1f}},
        {Head, {0, 0.13f, 0.01f}, {0.27f, 0.29f, 0.27f}, true},
        {LeftUpperArm, {0, -0.15f, 0}, {0.11f, 0.32f, 0.11f}},
        {LeftLowerArm, {0, -0.15f, 0}, {0.1f, 0.3f, 0.1f}},
        {LeftLowerArm, {0, -0.33f, 0}, {0.12f, 0.12f, 0.12f}, true},
        {RightUpperArm, {0, -0.15f, 0}, {0.11f, 0.32f, 0.11f}},
        {RightLowerArm, {0, -0.15f, 0}, {0.1f, 0.3f, 0.1f}},
        {RightLowerArm, {0, -0.33f, 0}, {0.12f, 0.12f, 0.12f}, true},
        {LeftUpperLeg, {0, -0.21f, 0}, {0.15f, 0.44f, 0.15f}},
        {LeftLowerLeg, {0, -0.2f, 0}, {0.13f, 0.42f, 0.13f}},
        {LeftLowerLeg, {0, -0.44f, 0.04f}, {0.13f, 0.07f, 0.24f}},
        {RightUpperLeg, {0, -0.21f, 0}, {0.15f, 0.44f, 0.15f}},
        {RightLowerLeg, {0, -0.2f, 0}, {0.13f, 0.42f, 0.13f}},
        {RightLowerLeg, {0, -0.44f, 0.04f}, {0.13f, 0.07f, 0.24f}},
    };
    return parts;
}

const Pose& FigureRenderer::pose() const {
    static const Pose rest{};
    // Looked up again on each call while the reference is empty, so an Animator added later is
    // still found.
    if (!animator_) animator_ = object().getComponent<Animator>();
    Animator* a = animator_.get();
    return a ? a->pose() : rest;
}

void FigureRenderer::jointMatrices(Mat4 out[kJointCount]) const {
    const Pose& p = pose();
    Mat4 root =
        object().localToWorldMatrix() * Mat4::trs({}, Quat::identity(), Vec3::one() * scale);
    // Bones are listed parents first, so one pass fills them.
    for (int j = 0; j < kJointCount; ++j) {
        Vec3 offset = kBones[j].offset;
        // Only the hips take the root offset; the other joints inherit it through their parents.
        if (j == Hips) offset += p.rootOffset;
        Mat4 local = Mat4::trs(offset, p.joints[j], Vec3::one());
        out[j] = (j == Hips ? root : out[kBones[j].parent]) * local;
    }
}

Mat4 FigureRenderer::jointMatrix(Joint j) const {
    const Pose& p = pose();
    Mat4 out = object().localToWorldMatrix() * Mat4::trs({}, Quat::identity(), Vec3::one() * scale);
    // An index outside the skeleton gets the figure's scaled root frame.
    if (j < 0 || j >= kJointCount) return out;
    // Only the bones from the hips down to this joint, in the order jointMatrices takes them.
    int chain[kJointCount];
    int n = 0;
    // Climbs to the hips: LeftLowerArm gives LeftLowerArm, LeftUpperArm, Chest, Spine, Hips. The
    // loop below reads this backwards, since a parent's matrix must be multiplied in first.
    for (int k = j;; k = kBones[k].parent) {
        chain[n++] = k;
        if (k == Hips) break;
    }
    while (n > 0) {
        const int k = chain[--n];
        Vec3 offset = kBones[k].offset;
        if (k == Hips) offset += p.rootOffset;
        out = out * Mat4::trs(offset, p.joints[k], Vec3::one());
    }
    return out;
}

Vec3 FigureRenderer::jointPosition(Joint j) const {
    return j >= 0 && j < kJointCount ? jointMatrix(j).transformPoint({}) : object().position();
}

}  // namespace kr
