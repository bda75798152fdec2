#include "scenes/figures.h"

#include <cmath>

#include "enemies/AnimationIndicators.h"
#include "enemies/GunManager.h"
#include "engine/animation/animator.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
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
        if (!figure || !body || !engine().drawsFrames) return;
        Vec3 hand = figure->jointMatrix(RightLowerArm).transformPoint({0, -0.33f, 0.05f});
        object().setPositionAndRotation(hand, body->rotation());
    }
};

SceneObject& addFigure(Scene& scene, SceneObject& root, const char* name,
                       std::shared_ptr<const AnimGraph> graph, const std::string& bodyMaterial,
                       Color fallback) {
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
    SceneObject& model =
        addFigure(scene, heroRoot, "HeroModel", heroGraph(), bodyMaterial, {0, 0.52f, 1});
    // Plain until a costume set dresses it: a worn number outside the skins shows no costume.
    setCostume(model, -1);
    return model;
}

EnemyModel addEnemyModel(Scene& scene, SceneObject& enemyRoot, const std::string& bodyMaterial) {
    EnemyModel m;
    m.model = &addFigure(scene, enemyRoot, "EnemyModel", enemyGraph(), bodyMaterial, {1, 0, 0});
    m.model->addComponent<AnimationIndicators>();
    auto& fig = *m.model->getComponent<FigureRenderer>();
    // A dark cap and vest tell enemies from the hero at a glance.
    fig.pieces.push_back(
        piece(Head, Mesh::sphere(), {0.15f, 0.15f, 0.18f}, {0, 0.2f, 0}, {0.3f, 0.16f, 0.3f}));
    fig.pieces.push_back(
        piece(Chest, Mesh::box(), {0.2f, 0.22f, 0.25f}, {0, 0.14f, 0}, {0.47f, 0.3f, 0.27f}));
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

namespace {

// Costume building blocks, sized a little over the body's blocks so they read as clothes
// worn on the theme-coloured body and never flicker inside it.
using Pieces = std::vector<FigurePiece>;

void jacket(Pieces& out, Color c) {
    out.push_back(piece(Chest, Mesh::box(), c, {0, 0.15f, 0}, {0.47f, 0.35f, 0.27f}));
    out.push_back(piece(Spine, Mesh::box(), c, {0, 0.11f, 0}, {0.33f, 0.27f, 0.21f}));
    for (Joint arm : {LeftUpperArm, RightUpperArm})
        out.push_back(piece(arm, Mesh::box(), c, {0, -0.1f, 0}, {0.14f, 0.22f, 0.14f}));
}

void belt(Pieces& out, Color c, bool knot) {
    out.push_back(piece(Hips, Mesh::box(), c, {0, 0.06f, 0}, {0.37f, 0.08f, 0.23f}));
    if (!knot) return;
    out.push_back(
        piece(Hips, Mesh::box(), c, {-0.05f, -0.02f, 0.12f}, {0.05f, 0.14f, 0.03f}, {0, 0, -12}));
    out.push_back(
        piece(Hips, Mesh::box(), c, {0.05f, -0.02f, 0.12f}, {0.05f, 0.14f, 0.03f}, {0, 0, 12}));
}

void wristBands(Pieces& out, Color c) {
    for (Joint arm : {LeftLowerArm, RightLowerArm})
        out.push_back(piece(arm, Mesh::box(), c, {0, -0.22f, 0}, {0.13f, 0.1f, 0.13f}));
}

void gloves(Pieces& out, Color c) {
    for (Joint arm : {LeftLowerArm, RightLowerArm})
        out.push_back(piece(arm, Mesh::sphere(), c, {0, -0.33f, 0}, {0.17f, 0.17f, 0.17f}));
}

void shoulderPads(Pieces& out, Color c) {
    for (Joint arm : {LeftUpperArm, RightUpperArm})
        out.push_back(piece(arm, Mesh::sphere(), c, {0, -0.01f, 0}, {0.19f, 0.13f, 0.19f}));
}

// Hangs from the shoulders down the back; the level's camera follows from behind and sees it.
void cape(Pieces& out, Color c) {
    out.push_back(
        piece(Chest, Mesh::box(), c, {0, -0.08f, -0.17f}, {0.46f, 0.8f, 0.03f}, {-8, 0, 0}));
}

Pieces costumeOf(int skin) {
    Pieces p;
    switch (skin) {
        case 0: {  // classic: white gi, black belt with its knot, brown topknot
            const Color hair{0.4f, 0.24f, 0.1f};
            jacket(p, {0.96f, 0.96f, 0.93f});
            belt(p, {0.06f, 0.06f, 0.06f}, true);
            p.push_back(
                piece(Head, Mesh::sphere(), hair, {0, 0.19f, -0.02f}, {0.285f, 0.2f, 0.285f}));
            p.push_back(
                piece(Head, Mesh::sphere(), hair, {0, 0.32f, -0.05f}, {0.13f, 0.12f, 0.13f}));
            break;
        }
        case 1: {  // headband: red band with flying tails, red boxing gloves, red belt, bare chest
            const Color red{0.92f, 0.1f, 0.1f};
            p.push_back(piece(Head, Mesh::box(), red, {0, 0.17f, 0.01f}, {0.3f, 0.07f, 0.3f}));
            p.push_back(piece(Head, Mesh::box(), red, {0.04f, 0.14f, -0.22f}, {0.05f, 0.05f, 0.18f},
                              {-25, 15, 0}));
            p.push_back(piece(Head, Mesh::box(), red, {-0.04f, 0.12f, -0.21f},
                              {0.05f, 0.05f, 0.16f}, {-35, -15, 0}));
            gloves(p, red);
            belt(p, red, true);
            break;
        }
        case 2: {  // straw hat: wide straw hat, earth-brown kimono, straw rope belt
            const Color straw{0.93f, 0.8f, 0.42f};
            p.push_back(piece(Head, Mesh::cylinder(), straw, {0, 0.27f, 0}, {0.7f, 0.025f, 0.7f}));
            p.push_back(piece(Head, Mesh::cone(), straw, {0, 0.27f, 0}, {0.36f, 0.17f, 0.36f}));
            jacket(p, {0.45f, 0.3f, 0.16f});
            belt(p, straw, false);
            break;
        }
        case 3: {  // ninja: black hood with the eyes showing, black gi, orange scarf and belt
            const Color black{0.08f, 0.08f, 0.1f}, orange{1.f, 0.5f, 0.05f};
            p.push_back(
                piece(Head, Mesh::sphere(), black, {0, 0.14f, 0.0f}, {0.31f, 0.33f, 0.31f}));
            FigurePiece eyes =
                piece(Head, Mesh::box(), black, {0, 0.16f, 0.13f}, {0.22f, 0.06f, 0.06f});
            eyes.material = nullptr;  // the body's own colour: the eye slit
            p.push_back(eyes);
            jacket(p, black);
            p.push_back(piece(Neck, Mesh::box(), orange, {0, 0.03f, 0}, {0.2f, 0.08f, 0.2f}));
            p.push_back(piece(Chest, Mesh::box(), orange, {0.06f, 0.18f, -0.2f},
                              {0.07f, 0.04f, 0.3f}, {-30, 12, 0}));
            belt(p, orange, true);
            break;
        }
        case 4: {  // crown: golden crown with a ruby, wine-red royal cape with a white fur collar
            const Color gold{1.f, 0.78f, 0.08f}, wine{0.62f, 0.05f, 0.22f},
                fur{0.97f, 0.96f, 0.92f};
            p.push_back(piece(Head, Mesh::cylinder(), gold, {0, 0.3f, 0}, {0.26f, 0.05f, 0.26f}));
            for (int k = 0; k < 4; ++k) {
                float a = float(k) * 1.5708f + 0.785f;
                p.push_back(piece(Head, Mesh::cone(), gold,
                                  {0.11f * std::sin(a), 0.34f, 0.11f * std::cos(a)},
                                  {0.07f, 0.1f, 0.07f}));
            }
            p.push_back(piece(Head, Mesh::sphere(), wine, {0, 0.3f, 0.13f}, {0.06f, 0.06f, 0.04f}));
            cape(p, wine);
            p.push_back(piece(Chest, Mesh::box(), fur, {0, 0.3f, -0.01f}, {0.52f, 0.08f, 0.3f}));
            belt(p, gold, false);
            break;
        }
        case 5: {  // horns: big red horns, black trousers and spiked shoulders, red devil's tail
            const Color red{0.85f, 0.06f, 0.04f}, black{0.1f, 0.08f, 0.08f};
            p.push_back(piece(Head, Mesh::cone(), red, {-0.09f, 0.24f, 0.02f}, {0.1f, 0.25f, 0.1f},
                              {0, 0, 25}));
            p.push_back(piece(Head, Mesh::cone(), red, {0.09f, 0.24f, 0.02f}, {0.1f, 0.25f, 0.1f},
                              {0, 0, -25}));
            shoulderPads(p, black);
            for (Joint arm : {LeftUpperArm, RightUpperArm})
                p.push_back(piece(arm, Mesh::cone(), black, {0, 0.03f, 0}, {0.08f, 0.16f, 0.08f}));
            for (Joint leg : {LeftUpperLeg, RightUpperLeg})
                p.push_back(piece(leg, Mesh::box(), black, {0, -0.21f, 0}, {0.17f, 0.46f, 0.17f}));
            for (Joint leg : {LeftLowerLeg, RightLowerLeg})
                p.push_back(piece(leg, Mesh::box(), black, {0, -0.18f, 0}, {0.15f, 0.4f, 0.15f}));
            p.push_back(piece(Hips, Mesh::box(), red, {0, -0.08f, -0.22f}, {0.05f, 0.05f, 0.34f},
                              {35, 0, 0}));
            p.push_back(piece(Hips, Mesh::cone(), red, {0, -0.19f, -0.36f}, {0.13f, 0.14f, 0.13f},
                              {-125, 0, 0}));
            belt(p, red, false);
            break;
        }
        case 6: {  // cap: green cap with its brim, green jersey, white wrist bands and belt
            const Color green{0.08f, 0.62f, 0.25f}, white{0.97f, 0.97f, 0.97f};
            p.push_back(piece(Head, Mesh::sphere(), green, {0, 0.2f, 0}, {0.3f, 0.17f, 0.3f}));
            p.push_back(piece(Head, Mesh::box(), green, {0, 0.19f, 0.17f}, {0.24f, 0.025f, 0.16f}));
            jacket(p, green);
            wristBands(p, white);
            belt(p, white, false);
            break;
        }
        case 7: {  // halo: golden halo, white wings, sky-blue sash
            const Color halo{1.f, 0.93f, 0.45f}, white{0.98f, 0.98f, 1.f}, sky{0.45f, 0.8f, 1.f};
            p.push_back(piece(Head, Mesh::cylinder(), halo, {0, 0.39f, 0}, {0.34f, 0.025f, 0.34f}));
            for (float side : {-1.f, 1.f})
                p.push_back(piece(Chest, Mesh::box(), white, {0.22f * side, 0.2f, -0.17f},
                                  {0.4f, 0.3f, 0.03f}, {0, -25 * side, 20 * side}));
            p.push_back(
                piece(Chest, Mesh::box(), sky, {0, 0.15f, 0}, {0.08f, 0.5f, 0.28f}, {0, 0, 38}));
            belt(p, sky, false);
            break;
        }
        default:  // an unknown skin: just a plain black belt
            belt(p, {0.08f, 0.08f, 0.08f}, false);
            break;
    }
    return p;
}

}  // namespace

std::vector<FigurePiece> costumePieces(int skin) { return costumeOf(skin); }

void setCostume(SceneObject& model, int skin) {
    if (auto* fig = model.getComponent<FigureRenderer>()) fig->pieces = costumePieces(skin);
}

}  // namespace kr
