/*
 * Describes how to build a bullet: the returned Template holds a name and a function, and the
 * object tree is made when that function is run on a scene. The root carries the tag, collider,
 * kinematic body and Bullet component, while the visible sphere sits on a child. Hit, trail and
 * muzzle effects are handed to Bullet as templates from scenes/effects.cpp.
 */
#include "scenes/bullets.h"

#include "enemies/Bullet.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"
#include "scenes/effects.h"

namespace kr {

namespace {

constexpr float kBulletRadius = 0.1f;

SceneObject& buildBullet(Scene& s, int type) {
    SceneObject* o = nullptr;
    s.build([&] {
        o = &s.createObject(type == 1 ? "CurveBullet" : "Bullet");
        o->tag = "Bullet";
        // Moved by setting its placement: a kinematic body makes its contacts reported.
        o->addComponent<SphereCollider>().radius = kBulletRadius;
        auto& body = o->addComponent<Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        SceneObject& look = s.createObject("Shell", o);
        // Only the child is stretched, so the collider on the root keeps its radius for both
        // types.
        look.setLocalScale(type == 1 ? Vec3(0.16f, 0.16f, 0.34f) : Vec3(0.18f, 0.18f, 0.18f));
        auto& mr = look.addComponent<MeshRenderer>();
        mr.mesh = Mesh::sphere();
        mr.sharedMaterial = s.system<MaterialTable>().get(
            type == 1 ? "bulletCurve" : "bullet",
            type == 1 ? Color(1, 0.35f, 0.9f) : Color(1, 0.8f, 0.15f));
        auto& b = o->addComponent<Bullet>();
        // Right hand at chest height above the enemy's feet, clear of its capsules.
        b.SpawnDifference = {0.25f, 1.05f, 0.9f};
        b.Boom = hitEffectTemplate();
        b.TrailParticle = bulletTrailTemplate();
        b.MuzzleFire = muzzleFlashTemplate();
    });
    return *o;
}

}  // namespace

Template bulletTemplate(int type) {
    // Folding the type first keeps the name and the captured type in agreement: 7 gives "Bullet"
    // and builds type 0.
    int t = type == 1 ? 1 : 0;
    return Template{t == 1 ? "CurveBullet" : "Bullet",
                    [t](Scene& s) -> SceneObject& { return buildBullet(s, t); }};
}

}  // namespace kr
