/*
 * Makes clips as closures that edit a pose in place, and blends two finished poses. Joint clips
 * multiply onto the rotation already there and root clips add to the offset, so they stack. rest
 * instead overwrites the whole pose.
 */
#include "engine/animation/pose.h"

#include <cmath>
#include <utility>
#include <vector>

namespace kr {

Pose blend(const Pose& a, const Pose& b, float t) {
    Pose out;
    out.rootOffset = lerp(a.rootOffset, b.rootOffset, t);
    for (int j = 0; j < kJointCount; ++j) out.joints[j] = slerp(a.joints[j], b.joints[j], t);
    return out;
}

namespace clips {

Clip rest() {
    return [](float, Pose& p) { p = Pose{}; };
}

Clip hold(Joint joint, Vec3 euler) {
    Quat q = fromEuler(euler);
    return [joint, q](float, Pose& p) { p.joints[joint] = p.joints[joint] * q; };
}

Clip swing(Joint joint, Vec3 axis, float amplitude, float cycles, float phase, Vec3 offsetEuler) {
    Quat offset = fromEuler(offsetEuler);
    return [=](float t, Pose& p) {
        // With phase 0.25 the swing starts at full amplitude.
        float a = amplitude * std::sin(2 * kPi * (t * cycles + phase));
        p.joints[joint] = p.joints[joint] * offset * angleAxis(a, axis);
    };
}

Clip rootHump(Vec3 offset) {
    return [offset](float t, Pose& p) { p.rootOffset += offset * std::sin(kPi * clamp01(t)); };
}

Clip rootBob(float height, float cycles) {
    return [=](float t, Pose& p) {
        // Height 0.1 with 2 cycles rises from 0 to 0.1 at t = 0.25 and is back at 0.5.
        p.rootOffset.y += height * 0.5f * (1 - std::cos(2 * kPi * t * cycles));
    };
}

Clip layered(std::vector<Clip> parts) {
    return [parts = std::move(parts)](float t, Pose& p) {
        // Order matters: a rest after other parts wipes them.
        for (auto& part : parts)
            if (part) part(t, p);
    };
}

}  // namespace clips
}  // namespace kr
