/*
 * Supplies the meshes, materials, renderers and colliders that scene builders assemble objects
 * from. Materials are looked up per scene by name, while sized meshes come from one process-wide
 * cache that every scene shares. A builder usually passes a sized mesh and a named material on to
 * the renderer helper, so many objects end up pointing at the same data.
 */
#include "scenes/level_parts.h"

#include <map>
#include <tuple>

#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene.h"

namespace kr {

std::shared_ptr<Material> level_materials::get(Scene& scene, const std::string& name) {
    // Theme 0's look, so a scene that never applies a theme still reads well.
    static const std::map<std::string, Color> initial = {
        {Player, hexToColor("0085FF")},      {Enemy, hexToColor("FF0000")},
        {Obstacle, hexToColor("58CCFF")},    {InActive, hexToColor("ACE5FF")},
        {TreeDark, hexToColor("0F222A")},    {TreeLight, hexToColor("1D4455")},
        {FloorActive, hexToColor("F4F6FA")}, {Parkour, hexToColor("FFFFFF")},
    };
    auto it = initial.find(name);
    // A name missing from the table starts white.
    return scene.system<MaterialTable>().get(name,
                                             it == initial.end() ? Color::white() : it->second);
}

namespace {

using Key = std::tuple<int, float, float, float, float, float, float>;

std::shared_ptr<Mesh> scaled(int kind, const std::shared_ptr<Mesh>& unit, Vec3 size,
                             Vec3 offset = {}) {
    // Entries are never dropped, and callers get the cached mesh itself, so editing its vertices
    // would change every object using that size.
    static std::map<Key, std::shared_ptr<Mesh>> cache;
    // The kind keeps a box and a sphere of equal size apart; floats must match exactly to share.
    auto& slot = cache[Key{kind, size.x, size.y, size.z, offset.x, offset.y, offset.z}];
    if (!slot) {
        // Copied, so the unit primitive stays unscaled for other sizes.
        auto m = std::make_shared<Mesh>(*unit);
        for (auto& v : m->vertices) v = scale(v, size) + offset;
        // Uneven scaling tilts slanted faces, so the copied normals would no longer fit.
        m->recalculateNormals();
        slot = m;
    }
    return slot;
}

}  // namespace

std::shared_ptr<Mesh> sizedBox(Vec3 size, Vec3 offset) {
    return scaled(0, Mesh::box(), size, offset);
}
std::shared_ptr<Mesh> sizedSphere(Vec3 size) { return scaled(1, Mesh::sphere(), size); }
std::shared_ptr<Mesh> sizedCylinder(Vec3 size) { return scaled(2, Mesh::cylinder(), size); }
std::shared_ptr<Mesh> sizedCone(Vec3 size) { return scaled(3, Mesh::cone(), size); }

MeshRenderer& addRenderer(SceneObject& o, std::shared_ptr<Mesh> mesh,
                          std::shared_ptr<Material> material) {
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.sharedMaterial = std::move(material);
    return r;
}

// Each call adds another collider, so an object can carry a solid and a trigger; parkour pieces
// add the solid first.
BoxCollider& addBox(SceneObject& o, Vec3 size, Vec3 center, bool trigger) {
    auto& c = o.addComponent<BoxCollider>();
    c.size = size;
    c.center = center;
    c.isTrigger = trigger;
    return c;
}

}  // namespace kr
