#pragma once
// What a contact or trigger call tells a component about the other side.
#include <vector>

#include "core/math.h"

namespace kr {

class Collider;
class SceneObject;

struct ContactPoint {
    Vec3 point;
    Vec3 normal;  // pointing from the other collider towards this one
    float separation = 0;
};

struct Contact {
    Collider* collider = nullptr;  // the other side's collider
    SceneObject* other = nullptr;  // the other side's object
    Collider* ownCollider = nullptr;
    std::vector<ContactPoint> points;  // first point first
    Vec3 relativeVelocity;
};

}  // namespace kr
