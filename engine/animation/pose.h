#pragma once
// A jointed figure's pose: joint rotations relative to the figure's rest pose, and a root offset.
#include <functional>
#include <vector>

#include "core/math.h"

namespace kr {

enum Joint {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    RightUpperArm,
    RightLowerArm,
    LeftUpperLeg,
    LeftLowerLeg,
    RightUpperLeg,
    RightLowerLeg,
    kJointCount
};

struct Pose {
    Vec3 rootOffset;
    Quat joints[kJointCount];
};

// Fills a pose for a normalised time (0..1 over one pass of the state). Procedural: no assets.
using Clip = std::function<void(float normalizedTime, Pose&)>;
using AnimClip = Clip;

// Blends a towards b by t in [0, 1]; rotations along the shortest arc.
Pose blend(const Pose& a, const Pose& b, float t);

// Small building blocks for procedural clips.
namespace clips {
// The rest pose.
Clip rest();
// Holds one joint at fixed Euler angles (degrees).
Clip hold(Joint joint, Vec3 euler);
// Swings a joint about `axis`: amplitude degrees, `cycles` full swings per pass, phase in turns,
// around an Euler offset.
Clip swing(Joint joint, Vec3 axis, float amplitude, float cycles = 1, float phase = 0,
           Vec3 offsetEuler = {});
// Moves the root by `offset` scaled by a 0..1..0 hump over the pass (jumps, flips).
Clip rootHump(Vec3 offset);
// Vertical bob of the root: `height` at `cycles` bobs per pass.
Clip rootBob(float height, float cycles = 2);
// Each part applied in order onto the same pose; later parts compose onto earlier joints.
Clip layered(std::vector<Clip> parts);
}  // namespace clips

}  // namespace kr
