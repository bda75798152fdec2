/*
 * Lays out a large scene by index arithmetic alone, with no random numbers in the placement, so
 * two builds put everything in the same spot and their pictures can be compared. The builder fills
 * the scene it is given inside one build call: shared materials come from the scene's table, then
 * floors, trees, pieces and figures are spread over the floors by remainder, and single effects,
 * the hero and the camera follow. The fan mesh serves as the view cone parented to each figure.
 */
#pragma once
// A scene the size of a late level (8 floors, 150 trees, 30 parkour pieces, 24 figures with
// view cones, a hero with trails) for the renderer's look, its tests and its benchmark.
#include <cmath>
#include <memory>

#include "common/floor_size.h"
#include "core/color.h"
#include "engine/render/camera.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/scene.h"

namespace kr::test {

// Builds a flat sector in the xz plane with its tip at the origin, opening around +z; `angle` is
// in degrees. `steps` must be at least 1, since the angle is divided by it. With 70 degrees and 24
// steps it has 26 vertices and 24 triangles.
inline std::shared_ptr<Mesh> viewFan(float radius, float angle, int steps) {
    auto fan = std::make_shared<Mesh>();
    fan->name = "View Mesh";
    fan->vertices.push_back({});
    for (int i = 0; i <= steps; ++i) {
        float a = (-angle / 2 + angle * float(i) / float(steps)) * kDegToRad;
        fan->vertices.push_back({radius * std::sin(a), 0, radius * std::cos(a)});
    }
    // Vertex 0 is the tip and the rim starts at 1, so the last triangle is {0, steps, steps + 1}.
    for (uint32_t i = 1; i <= uint32_t(steps); ++i)
        fan->indices.insert(fan->indices.end(), {0, i, i + 1});
    fan->recalculateNormals();
    return fan;
}

// With figures there must be at least two floors, because their placement takes a remainder by
// floors - 1.
struct DemoCounts {
    int floors = 8, trees = 150, pieces = 30, figures = 24;
};

// Fills `s`; the camera follows the hero from behind and above like the game's rig.
inline void buildDemoScene(Scene& s, DemoCounts n = {}) {
    auto& mats = s.system<MaterialTable>();
    auto hero = mats.get("Player", hexToColor("FFC701"));
    auto enemy = mats.get("Enemy", hexToColor("FF0000"));
    auto obstacle = mats.get("Obstacle", hexToColor("FF8A3D"));
    auto floorMat = mats.get("InActive", hexToColor("FFECA6"));
    auto treeLight = mats.get("TreeLight", hexToColor("55481A"));
    auto treeDark = mats.get("TreeDark", hexToColor("2A240D"));
    auto cone = mats.get("ViewCone", Color{1, 0.25f, 0.2f, 0.35f});

    auto mesh = [&](const char* name, std::shared_ptr<Mesh> m, MaterialPtr mat, Vec3 at, Vec3 scale,
                    SceneObject* parent = nullptr) -> SceneObject& {
        auto& o = s.createObject(name, parent);
        if (parent)
            o.setLocalPosition(at);
        else
            o.setPosition(at);
        o.setLocalScale(scale);
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = std::move(m);
        r.sharedMaterial = std::move(mat);
        return o;
    };
    // Floors zigzag: floor 3 lies at x = kFloorWidth and z = 3 * kFloorLength, floor 4 is back at
    // x = 0.
    auto floorAt = [](int f) {
        return Vec3{float(f % 2 ? kFloorWidth : 0), 0, float(kFloorLength * f)};
    };
    s.build([&] {
        for (int f = 0; f < n.floors; ++f)
            mesh("Floor", Mesh::box(), floorMat, floorAt(f) + Vec3{0, -0.25f, 0}, {7, 0.5f, 9});
        for (int i = 0; i < n.trees; ++i) {
            // The remainders scatter trees in half-unit steps, x from -3 to 3 and z from -4 to 4,
            // the same way every time. Tree 1 gets 37 % 13 = 11, so x is 2.5, and 53 % 17 = 2, so
            // z is -3; the push below then takes x to 5.
            Vec3 base = floorAt(i % n.floors) + Vec3{float((i * 37) % 13) * 0.5f - 3.f, 0,
                                                     float((i * 53) % 17) * 0.5f - 4.f};
            base.x += base.x > floorAt(i % n.floors).x ? 2.5f : -2.5f;  // along the edges
            float h = 1.2f + float(i % 5) * 0.25f;
            auto& tree = s.createObject("Tree");
            tree.setPosition(base);
            mesh("Trunk", Mesh::cylinder(), treeDark, {0, h * 0.25f, 0}, {0.25f, h * 0.25f, 0.25f},
                 &tree);
            mesh("Crown", Mesh::cone(), treeLight, {0, h * 0.4f, 0}, {1.2f, h, 1.2f}, &tree);
        }
        for (int i = 0; i < n.pieces; ++i) {
            Vec3 at = floorAt(i % n.floors) +
                      Vec3{float(i % 3) * 1.8f - 1.8f, 0.4f, float(i % 4) * 1.5f - 2.f};
            mesh(i % 2 ? "Flip" : "Slide", Mesh::box(), obstacle, at,
                 i % 2 ? Vec3{1.6f, 0.8f, 0.4f} : Vec3{1.6f, 0.3f, 1.2f});
        }
        for (int i = 0; i < n.figures; ++i) {
            auto& e = s.createObject("Enemy");
            // Floor 0 is skipped, as the hero stands there: with eight floors, figures 0 to 6 take
            // floors 1 to 7 and figure 7 is back on floor 1.
            e.setPosition(floorAt(1 + i % (n.floors - 1)) +
                          Vec3{float(i % 3) * 2.f - 2.f, 0, float(i % 2) * 3.f});
            e.setEulerAngles({0, float(i * 47 % 360), 0});
            e.addComponent<FigureRenderer>().bodyMaterial = enemy;
            auto& view = mesh("View", viewFan(4.5f, 70, 24), cone, {0, 0.05f, 0}, Vec3::one(), &e);
            view.getComponent<MeshRenderer>()->flatOnGround = true;
        }
        auto& player = s.createObject("Player");
        player.setPosition(floorAt(0) + Vec3{0, 0, -1});
        player.addComponent<FigureRenderer>().bodyMaterial = hero;
        auto& trail = s.createObject("Trail", &player);
        trail.setLocalPosition({0, 1, -0.2f});
        auto& t = trail.addComponent<TrailRenderer>();
        t.colorGradient = Gradient::twoKeys(hexToColor("FFD84D"), hexToColor("FFD84D"), 1, 0);
        auto& blast = s.createObject("Circle Blast");
        blast.setPosition(floorAt(0) + Vec3{1.5f, 0.02f, 1});
        auto& sp = blast.addComponent<SpriteRenderer>();
        sp.shape = SpriteShape::Ring;
        sp.color = hexToColor("FFC701");
        sp.size = {2, 2};
        auto& burst = s.createObject("Confetti");
        burst.setPosition(floorAt(0) + Vec3{-1.5f, 1, 2});
        auto& ps = burst.addComponent<ParticleSystem>();
        ps.startColor = hexToColor("FF4FA3");
        ps.startSpeed = 2;
        ps.gravity = 0.2f;
        ps.burstCount = 40;
        ps.loop = true;
        ps.destroyWhenDone = false;

        auto& rig = s.createObject("Camera Rig");
        rig.setPosition(player.position());
        auto& cam = s.createObject("Main Camera", &rig);
        // Nine up and nine back puts the hero's origin 45 degrees below the camera; the pitch of
        // 40 aims past him, meeting the ground about 1.7 further on.
        cam.setLocalPosition({0, 9, -9});
        cam.setLocalEulerAngles({40, 0, 0});
        auto& c = cam.addComponent<Camera>();
        c.backgroundColor = hexToColor("FFD84D");
        s.setMainCamera(&cam);
    });
}

}  // namespace kr::test
