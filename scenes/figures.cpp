#include "scenes/figures.h"

#include "enemies/AnimationIndicators.h"
#include "enemies/GunManager.h"
#include "engine/animation/animator.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"
#include "scenes/animation_graphs.h"

namespace kr {

namespace {

// The figure is drawn 1.8 units tall; this brings it to the 1.6 of the bodies' capsules.
constexpr float kFigureScale = 0.9f;

// Keeps its object on the figure's right hand, facing where the body faces, so a gun held
// there points ahead when the arm aims.
class HandPoint : public Component {
public:
    FigureRenderer* figure = nullptr;
    SceneObject* body = nullptr;

    void onFrame() override {
        if (!figure || !body) return;
        Mat4 joints[kJointCount];
        figure->jointMatrices(joints);
        Vec3 hand = joints[RightLowerArm].transformPoint({0, -0.33f, 0.05f});
        object().setPositionAndRotation(hand, body->rotation());
    }
};

SceneObject& addFigure(Scene& scene, SceneObject& root, const char* name, std::shared_ptr<const AnimGraph> graph,
                       const std::string& bodyMaterial, Color fallback) {
    SceneObject& model = scene.createObject(name, &root);
    auto& animator = model.addComponent<Animator>();
    animator.graph = std::move(graph);
    auto& figure = model.addComponent<FigureRenderer>();
    figure.scale = kFigureScale;
    figure.bodyMaterial = scene.system<MaterialTable>().get(bodyMaterial, fallback);
    return model;
}

FigurePiece piece(Joint joint, std::shared_ptr<Mesh> mesh, Color color, Vec3 offset, Vec3 scale,
                  Vec3 euler = {}) {
    FigurePiece p;
    p.joint = joint;
    p.mesh = std::move(mesh);
    p.material = makeMaterial("costume", color);
    p.offset = offset;
    p.scale = scale;
    p.rotation = fromEuler(euler);
    return p;
}

}  // namespace

SceneObject& addHeroModel(Scene& scene, SceneObject& heroRoot, const std::string& bodyMaterial) {
    SceneObject& model = addFigure(scene, heroRoot, "HeroModel", heroGraph(), bodyMaterial, {0, 0.52f, 1});
    // The plain hero wears a black belt, as a martial artist does.
    setCostume(model, 0);
    return model;
}

EnemyModel addEnemyModel(Scene& scene, SceneObject& enemyRoot, const std::string& bodyMaterial) {
    EnemyModel m;
    m.model = &addFigure(scene, enemyRoot, "EnemyModel", enemyGraph(), bodyMaterial, {1, 0, 0});
    m.model->addComponent<AnimationIndicators>();
    auto& fig = *m.model->getComponent<FigureRenderer>();
    // A dark cap and vest tell enemies from the hero at a glance.
    fig.pieces.push_back(piece(Head, Mesh::sphere(), {0.15f, 0.15f, 0.18f}, {0, 0.2f, 0}, {0.3f, 0.16f, 0.3f}));
    fig.pieces.push_back(piece(Chest, Mesh::box(), {0.2f, 0.22f, 0.25f}, {0, 0.14f, 0}, {0.47f, 0.3f, 0.27f}));
    m.gunPoint = &scene.createObject("GunPoint", &enemyRoot);
    auto& hand = m.gunPoint->addComponent<HandPoint>();
    hand.figure = &fig;
    hand.body = &enemyRoot;
    return m;
}

SceneObject& addGun(Scene& scene, SceneObject& parent, SceneObject& gunPoint, int type) {
    SceneObject& gun = scene.createObject(type == 1 ? "Rifle" : "Pistol", &parent);
    gun.addComponent<GunManager>().ActualGun = &gunPoint;
    SceneObject& barrel = scene.createObject("Barrel", &gun);
    auto& mr = barrel.addComponent<MeshRenderer>();
    mr.mesh = Mesh::box();
    mr.sharedMaterial = scene.system<MaterialTable>().get("gunMaterial", {0.1f, 0.1f, 0.12f});
    if (type == 1) {
        barrel.setLocalPosition({0, 0.02f, 0.18f});
        barrel.setLocalScale({0.07f, 0.09f, 0.6f});
    } else {
        barrel.setLocalPosition({0, 0.02f, 0.07f});
        barrel.setLocalScale({0.06f, 0.08f, 0.26f});
        SceneObject& grip = scene.createObject("Grip", &gun);
        grip.setLocalPosition({0, -0.06f, -0.02f});
        grip.setLocalScale({0.05f, 0.12f, 0.06f});
        auto& gr = grip.addComponent<MeshRenderer>();
        gr.mesh = Mesh::box();
        gr.sharedMaterial = mr.sharedMaterial;
    }
    return gun;
}

void setCostume(SceneObject& model, int skin) {
    auto* fig = model.getComponent<FigureRenderer>();
    if (!fig) return;
    fig->pieces.clear();
    // Every skin keeps the belt; the rest is the costume.
    fig->pieces.push_back(piece(Hips, Mesh::box(), {0.08f, 0.08f, 0.08f}, {0, 0.06f, 0}, {0.37f, 0.07f, 0.23f}));
    switch (skin) {
        case 1:  // red headband
            fig->pieces.push_back(piece(Head, Mesh::box(), {0.9f, 0.1f, 0.1f}, {0, 0.17f, 0.01f}, {0.29f, 0.06f, 0.29f}));
            break;
        case 2:  // straw hat
            fig->pieces.push_back(piece(Head, Mesh::cylinder(), {0.9f, 0.78f, 0.4f}, {0, 0.3f, 0}, {0.55f, 0.03f, 0.55f}));
            fig->pieces.push_back(piece(Head, Mesh::cone(), {0.9f, 0.78f, 0.4f}, {0, 0.3f, 0}, {0.3f, 0.14f, 0.3f}));
            break;
        case 3:  // ninja mask
            fig->pieces.push_back(piece(Head, Mesh::box(), {0.1f, 0.1f, 0.12f}, {0, 0.08f, 0.06f}, {0.29f, 0.12f, 0.2f}));
            break;
        case 4:  // golden crown
            fig->pieces.push_back(piece(Head, Mesh::cylinder(), {1, 0.8f, 0.1f}, {0, 0.31f, 0}, {0.24f, 0.05f, 0.24f}));
            break;
        case 5:  // devil horns
            fig->pieces.push_back(piece(Head, Mesh::cone(), {0.8f, 0.05f, 0.05f}, {-0.08f, 0.26f, 0}, {0.06f, 0.14f, 0.06f}, {0, 0, 20}));
            fig->pieces.push_back(piece(Head, Mesh::cone(), {0.8f, 0.05f, 0.05f}, {0.08f, 0.26f, 0}, {0.06f, 0.14f, 0.06f}, {0, 0, -20}));
            break;
        case 6:  // cap
            fig->pieces.push_back(piece(Head, Mesh::sphere(), {0.1f, 0.5f, 0.2f}, {0, 0.22f, 0}, {0.3f, 0.14f, 0.3f}));
            fig->pieces.push_back(piece(Head, Mesh::box(), {0.1f, 0.5f, 0.2f}, {0, 0.2f, 0.16f}, {0.22f, 0.02f, 0.14f}));
            break;
        case 7:  // halo
            fig->pieces.push_back(piece(Head, Mesh::cylinder(), {1, 1, 0.6f}, {0, 0.42f, 0}, {0.3f, 0.02f, 0.3f}));
            break;
        default:
            break;
    }
}

}  // namespace kr
