/*
 * Builds the matrices that take world points to the screen, and the rays that come back out. A
 * projected point goes through viewMatrix, then projectionMatrix, then to pixels with y turned
 * downwards; screenPointToRay undoes the projection but turns the ray by the object's rotation
 * directly. Both ways add shakeOffset to the eye, so picking matches a shaken picture.
 */
#include "engine/render/camera.h"

#include "engine/scene/object.h"

namespace kr {

namespace {

Mat4 flipZ() {
    Mat4 m;
    m.at(2, 2) = -1;
    return m;
}

}  // namespace

Mat4 Camera::viewMatrix() const {
    const SceneObject& o = object();
    return flipZ() * Mat4::trs(o.position() + shakeOffset, o.rotation(), Vec3::one()).inverse();
}

Mat4 Camera::projectionMatrix(float aspect) const {
    if (last_.made && last_.fov == fieldOfView && last_.nearClip == nearClip &&
        last_.farClip == farClip && last_.aspect == aspect)
        return last_.matrix;
    // Keeps the far plane beyond a positive near plane: near 0.1 with far 0.05 uses 0.2 as far.
    float n = nearClip > 1e-4f ? nearClip : 1e-4f;
    float f = farClip > n * 1.001f ? farClip : n * 2;
    float fov = clamp(fieldOfView, 1.f, 179.f);
    // The key holds the fields as given, not clamped, because the check above compares raw values.
    last_ = {fieldOfView,
             nearClip,
             farClip,
             aspect,
             Mat4::perspective(fov, aspect > 1e-6f ? aspect : 1.f, n, f),
             true};
    return last_.matrix;
}

Vec3 Camera::worldToScreenPoint(Vec3 world, Vec2 screen) const {
    return worldToScreenPoint(world, screen, viewMatrix());
}

Vec3 Camera::worldToScreenPoint(Vec3 world, Vec2 screen, const Mat4& view) const {
    return worldToScreenPoint(world, screen, view,
                              projectionMatrix(screen.y > 0 ? screen.x / screen.y : 1.f));
}

Vec3 Camera::worldToScreenPoint(Vec3 world, Vec2 screen, const Mat4& view, const Mat4& proj) const {
    Vec3 eye = view.transformPoint(world);
    float depth = -eye.z;
    // Keeps the division finite in the eye's own plane. Behind the eye the negative depth mirrors
    // x and y, so callers must check z.
    float w = depth != 0 ? depth : 1e-6f;
    float nx = proj.at(0, 0) * eye.x / w, ny = proj.at(1, 1) * eye.y / w;
    return {(nx * 0.5f + 0.5f) * screen.x, (0.5f - ny * 0.5f) * screen.y, depth};
}

Ray Camera::screenPointToRay(Vec2 point, Vec2 screen) const {
    Mat4 proj = projectionMatrix(screen.y > 0 ? screen.x / screen.y : 1.f);
    float nx = screen.x > 0 ? point.x / screen.x * 2 - 1 : 0;
    float ny = screen.y > 0 ? 1 - point.y / screen.y * 2 : 0;
    // Camera space: +z forward, +x right, +y up.
    Vec3 local{nx / proj.at(0, 0), ny / proj.at(1, 1), 1};
    const SceneObject& o = object();
    return {o.position() + shakeOffset, normalize(o.rotation() * local)};
}

}  // namespace kr
