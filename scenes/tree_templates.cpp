#include "scenes/tree_templates.h"

#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"
#include "objects/TreeScript.h"
#include "scenes/level_parts.h"

namespace kr {

namespace {

enum class Kind { Pine, Round, Double, Block };

constexpr float kTrunk = 7.f;

SceneObject& part(Scene& scene, SceneObject& tree, const char* name, Vec3 at,
                  std::shared_ptr<Mesh> mesh, const char* material) {
    SceneObject& p = scene.createObject(name, &tree);
    p.setLocalPosition(at);
    addRenderer(p, std::move(mesh), level_materials::get(scene, material));
    return p;
}

SceneObject& buildTree(Scene& scene, Kind kind, const std::string& name) {
    SceneObject& tree = scene.createObject(name);
    tree.layer = level_layers::Tree;
    using namespace level_materials;
    // Child 0 and child 1 carry the two colours that a generated copy may swap.
    switch (kind) {
        case Kind::Pine:
            part(scene, tree, "Crown", {0, -0.6f, 0}, sizedCone({2.2f, 3.2f, 2.2f}), TreeLight);
            part(scene, tree, "Trunk", {0, -kTrunk / 2 - 0.6f, 0},
                 sizedCylinder({0.4f, kTrunk / 2, 0.4f}), TreeDark);
            break;
        case Kind::Round:
            part(scene, tree, "Crown", {0, 0.2f, 0}, sizedSphere({2.4f, 2.4f, 2.4f}), TreeLight);
            part(scene, tree, "Trunk", {0, -kTrunk / 2 - 0.6f, 0},
                 sizedCylinder({0.45f, kTrunk / 2, 0.45f}), TreeDark);
            break;
        case Kind::Double:
            part(scene, tree, "Top", {0, 0.8f, 0}, sizedSphere({1.5f, 1.5f, 1.5f}), TreeLight);
            part(scene, tree, "Bottom", {0, -0.4f, 0}, sizedSphere({2.2f, 1.9f, 2.2f}), TreeDark);
            part(scene, tree, "Trunk", {0, -kTrunk / 2 - 0.9f, 0},
                 sizedCylinder({0.4f, kTrunk / 2, 0.4f}), TreeDark);
            break;
        case Kind::Block:
            part(scene, tree, "Crown", {0, 0.2f, 0}, sizedBox({2.f, 2.f, 2.f}), TreeLight);
            part(scene, tree, "Trunk", {0, -kTrunk / 2 - 0.8f, 0}, sizedBox({0.45f, kTrunk, 0.45f}),
                 TreeDark);
            break;
    }
    // Crown and the tall trunk below it: the trees grow up from far below the platforms, so
    // one whose crown came to stand over a floor reaches into the slab and is removed.
    addBox(tree, {1.8f, kTrunk + 2.4f, 1.8f}, {0, 1.2f - (kTrunk + 2.4f) / 2, 0});
    // A body only so its early contacts are reported; it should not drift while armed.
    auto& rb = tree.addComponent<Rigidbody>();
    rb.useGravity = false;
    rb.constraints = constraints::kFreezeRotation;
    tree.addComponent<TreeScript>();
    return tree;
}

}  // namespace

std::vector<Template> treeTemplates() {
    std::vector<Template> out;
    const std::pair<Kind, const char*> kinds[] = {{Kind::Pine, "PineTree"},
                                                  {Kind::Round, "RoundTree"},
                                                  {Kind::Double, "DoubleTree"},
                                                  {Kind::Block, "BlockTree"}};
    for (const auto& entry : kinds) {
        const Kind kind = entry.first;
        std::string n = entry.second;
        out.push_back({n, [kind, n](Scene& s) -> SceneObject& { return buildTree(s, kind, n); }});
    }
    return out;
}

}  // namespace kr
