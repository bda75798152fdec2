#pragma once
// Small building blocks of the level scene's content: sized box meshes, renderers with shared
// materials, the shared material names (the physics layers are in common/).
#include <memory>
#include <string>

#include "common/physics_layers.h"
#include "core/color.h"
#include "core/math.h"

namespace kr {

class BoxCollider;
class MeshRenderer;
class Scene;
class SceneObject;
struct Mesh;
struct Material;

// The shared materials the theme recolours, by their names in the scene's material table.
namespace level_materials {
inline constexpr const char* Player = "playerMaterial";
inline constexpr const char* Enemy = "enemyMaterial";
inline constexpr const char* Obstacle = "obstacleMaterial";
inline constexpr const char* InActive = "inActiveMaterial";
inline constexpr const char* TreeDark = "treeDarkMaterial";
inline constexpr const char* TreeLight = "treeLightMaterial";
inline constexpr const char* FloorActive = "floorActiveMaterial";
inline constexpr const char* Parkour = "parkourMaterial";
// The shared material of that name, created with the scene's starting colour on first use.
std::shared_ptr<Material> get(Scene& scene, const std::string& name);
}  // namespace level_materials

// A unit primitive scaled to `size` (the vertices, so children stay unscaled) and moved by
// `offset`; shared per size.
std::shared_ptr<Mesh> sizedBox(Vec3 size, Vec3 offset = {});
std::shared_ptr<Mesh> sizedSphere(Vec3 size);
std::shared_ptr<Mesh> sizedCylinder(Vec3 size);
std::shared_ptr<Mesh> sizedCone(Vec3 size);

MeshRenderer& addRenderer(SceneObject& o, std::shared_ptr<Mesh> mesh,
                          std::shared_ptr<Material> material);
BoxCollider& addBox(SceneObject& o, Vec3 size, Vec3 center = {}, bool trigger = false);

}  // namespace kr
