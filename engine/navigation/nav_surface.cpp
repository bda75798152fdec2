#include "engine/navigation/nav_surface.h"

#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_geometry.h"
#include "engine/navigation/nav_mesh_data.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene.h"

namespace kr {

namespace {
// Under a dynamic body: the nearest enabled body on the object or above it simulates.
bool movesByItself(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        for (auto* body : p->getComponents<Rigidbody>())
            if (body->enabled()) return !body->followsPlacement();
    return false;
}
}  // namespace

NavSurface::NavSurface() = default;
NavSurface::~NavSurface() = default;

bool NavSurface::build() { return scene().system<NavigationSystem>().build(*this); }

size_t NavSurface::reusedBuilds() { return NavMeshData::reusedBuilds(); }

bool NavSurface::hasMesh() const { return data_ && data_->mesh; }

int NavSurface::polygonCount() const { return hasMesh() ? data_->polygons : 0; }

void NavSurface::onDestroy() {
    if (data_) scene().system<NavigationSystem>().removeSurface(*this);
}

void NavSurface::collectGeometry(NavGeometry& out) const {
    std::vector<Collider*> colliders = sourceRoot ? sourceRoot->getComponentsInChildren<Collider>()
                                                  : scene().findComponents<Collider>();
    for (Collider* c : colliders) {
        // Judged by the fields, not by liveness: a build during the scene's own build sees
        // colliders whose hooks have not run yet.
        if (!c->enabled() || c->object().dying() || c->isTrigger) continue;
        uint32_t bit = layerBit(c->object().layer);
        NavGeometry::Kind kind;
        if (walkableLayers & bit)
            kind = NavGeometry::Ground;
        else if (obstacleLayers & bit)
            kind = NavGeometry::Obstacle;
        else
            continue;
        // Things that move on their own would leave stale holes or floors behind.
        if (movesByItself(c->object())) continue;
        if (c->object().getComponentInParent<NavAgent>()) continue;
        Vec3 centre = c->worldCenter();
        Quat rot = c->worldRotation();
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            out.addBox(Mat4::trs(centre, rot, Vec3::one()), {}, box->scaledSize(), kind);
        } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
            out.addSphere(centre, sphere->scaledRadius(), kind);
        } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
            Vec3 axis = capsule->direction == 0   ? Vec3::right()
                        : capsule->direction == 2 ? Vec3::forward()
                                                  : Vec3::up();
            out.addCapsule(centre, rot * axis, capsule->scaledRadius(), capsule->scaledHeight(),
                           kind);
        }
    }
}

}  // namespace kr
