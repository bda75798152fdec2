/*
 * Stores local position and Euler angles in onCreate and writes both back in ResetObject; scale is
 * left alone.
 */
#include "objects/BasePosRotHolder.h"

#include "engine/scene/object.h"

namespace kr {

void BasePosRotHolder::onCreate() {
    initialPosition = object().localPosition();
    intialRotation = object().localEulerAngles();
}

void BasePosRotHolder::ResetObject() {
    object().setLocalPosition(initialPosition);
    object().setLocalEulerAngles(intialRotation);
}

}  // namespace kr
