#pragma once
// The perspective camera: it looks along its object's forward axis (+z) with +x to the right of
// the picture. The scene's main camera object holds the one that draws.
#include "core/color.h"
#include "core/math.h"
#include "engine/scene/component.h"

namespace kr {

struct Ray {
    Vec3 origin;
    Vec3 direction;  // unit length
};

class Camera : public Component {
  public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.1f, farClip = 300;
    Color backgroundColor{0.1f, 0.11f, 0.16f, 1};
    // Moves the eye off its object, in world units, without moving the object: a shake is seen
    // while the game's own placement of the camera stays exactly as it sets it.
    Vec3 shakeOffset;

    // World to eye space (the eye looks down its -z, as the projection expects).
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(float aspect) const;
    // World point to screen pixels (origin top left) for a screen of `screen` pixels; z is the
    // distance in front of the camera (negative behind it).
    Vec3 worldToScreenPoint(Vec3 world, Vec2 screen) const;
    // The same with viewMatrix() taken once, for many points in one frame.
    Vec3 worldToScreenPoint(Vec3 world, Vec2 screen, const Mat4& view) const;
    // And with the projection for the screen's aspect taken once as well.
    Vec3 worldToScreenPoint(Vec3 world, Vec2 screen, const Mat4& view,
                            const Mat4& projection) const;
    // The ray from the camera through a screen point given in pixels, origin top left.
    Ray screenPointToRay(Vec2 point, Vec2 screen) const;

  private:
    // The last projection made, with what it was made from: points projected one by one in a
    // frame ask for the same one again and again.
    struct Projection {
        float fov = 0, nearClip = 0, farClip = 0, aspect = 0;
        Mat4 matrix;
        bool made = false;
    };
    mutable Projection last_;
};

}  // namespace kr
