/*
 * Turns a scene's solid colliders into ground and obstacle shapes for a navigation mesh, and hands
 * building and removal to the scene's NavigationSystem. Results are read back through data_, which
 * stays null until there is something to hold. Collecting only reads the scene and appends to the
 * caller's geometry.
 */
#include "engine/navigation/nav_mesh_surface.h"

#include "engine/navigation/nav_geometry.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_data.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"

namespace kr {

NavMeshSurface::NavMeshSurface() = default;
NavMeshSurface::~NavMeshSurface() = default;

bool NavMeshSurface::build() { return scene().system<NavigationSystem>().build(*this); }

// A failed build can leave data_ in place with its mesh reset, so both are tested.
bool NavMeshSurface::hasMesh() const { return data_ && data_->mesh; }

int NavMeshSurface::polygonCount() const { return hasMesh() ? data_->polygons : 0; }

void NavMeshSurface::onDestroy() {
    if (data_) scene().system<NavigationSystem>().removeSurface(*this);
}

void NavMeshSurface::collectGeometry(NavGeometry& out) const {
    std::vector<Collider*> colliders = sourceRoot ? sourceRoot->getComponentsInChildren<Collider>()
                                                  : scene().findComponents<Collider>();
    for (Collider* c : colliders) {
        if (!c->live() || c->isTrigger) continue;
        uint32_t bit = layerBit(c->object().layer);
        NavGeometry::Kind kind;
        // Walkable wins when a layer is in both masks: with walkable 0b011 and obstacle 0b110, bit
        // 0b010 is ground, 0b100 an obstacle and 0b1000 is skipped.
        if (walkableLayers & bit)
            kind = NavGeometry::Ground;
        else if (obstacleLayers & bit)
            kind = NavGeometry::Obstacle;
        else
            continue;
        // Things that move on their own would leave stale holes or floors behind.
        if (Rigidbody* body = c->attachedRigidbody(); body && !body->followsPlacement()) continue;
        // An agent's own collider would otherwise be baked in where it happens to stand.
        if (c->object().getComponentInParent<NavMeshAgent>()) continue;
        Vec3 centre = c->worldCenter();
        Quat rot = c->worldRotation();
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            // The frame keeps unit scale because scaledSize() already includes scaling.
            out.addBox(Mat4::trs(centre, rot, Vec3::one()), {}, box->scaledSize(), kind);
        } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
            out.addSphere(centre, sphere->scaledRadius(), kind);
        } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
            // Any direction other than 0 or 2 means the y axis; rotating keeps the unit length
            // addCapsule expects.
            Vec3 axis = capsule->direction == 0   ? Vec3::right()
                        : capsule->direction == 2 ? Vec3::forward()
                                                  : Vec3::up();
            out.addCapsule(centre, rot * axis, capsule->scaledRadius(), capsule->scaledHeight(),
                           kind);
        }
    }
}

}  // namespace kr
