#include "scenes/bomb_template.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/scene.h"
#include "objects/bomb.h"
#include "scenes/effects.h"

namespace kr {

namespace {

SceneObject& buildBomb(Scene& s) {
    SceneObject* o = nullptr;
    s.build([&] {
        o = &s.createObject("Bomb");
        o->tag = "Bomb";
        o->setPosition({0, 0.35f, 0});
        // The solid body the hero bumps, and the blast volume around it.
        o->addComponent<SphereCollider>().radius = 0.35f;
        auto& volume = o->addComponent<SphereCollider>();
        volume.radius = kBombBlastRadius;
        volume.isTrigger = true;
        // Kinematic: the hero's bump is reported and so is a parkour piece's touch, which
        // moves the bomb off it.
        auto& rb = o->addComponent<Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;

        auto& materials = s.system<MaterialTable>();
        SceneObject& body = s.createObject("Body", o);
        body.setLocalScale(Vec3::one() * 0.7f);
        auto& mr = body.addComponent<MeshRenderer>();
        mr.mesh = Mesh::sphere();
        mr.sharedMaterial = materials.get("bombBody", {0.12f, 0.12f, 0.14f});
        SceneObject& fuse = s.createObject("Fuse", o);
        fuse.setLocalPosition({0, 0.38f, 0});
        fuse.setLocalScale({0.08f, 0.12f, 0.08f});
        auto& fr = fuse.addComponent<MeshRenderer>();
        fr.mesh = Mesh::cylinder();
        fr.sharedMaterial = materials.get("bombFuse", {0.85f, 0.6f, 0.2f});
        // A flat ring on the floor that pulses out to the blast radius.
        SceneObject& circle = s.createObject("BombCircle", o);
        circle.setLocalPosition({0, -0.32f, 0});
        auto& sprite = circle.addComponent<SpriteRenderer>();
        sprite.shape = SpriteShape::Disc;
        sprite.color = {1, 0.2f, 0.1f, 0.6f};
        sprite.size = Vec2(2 * kBombBlastRadius, 2 * kBombBlastRadius) * (1 / 1.5f);

        auto& b = o->addComponent<bomb>();
        b.Blast = blastTemplate();
        b.BombCircle = &circle;
    });
    return *o;
}

}  // namespace

Template bombTemplate() {
    return Template{"Bomb", [](Scene& s) -> SceneObject& { return buildBomb(s); }};
}

}  // namespace kr
