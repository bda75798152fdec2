/*
 * Ties an agent's switches and destination to the scene's NavigationSystem. Activation registers
 * it, and the setters store the wish first and then ask the system to act on it. Velocity and path
 * state are read back from the crowd agent found by data_ and index_.
 */
#include "engine/navigation/nav_agent.h"

#include "engine/navigation/nav_mesh_data.h"
#include "engine/navigation/navigation_system.h"
#include "engine/scene/scene.h"

namespace kr {

namespace {
// How far from the asked point a destination may be moved onto the surface.
constexpr Vec3 kDestinationReach{2.f, 4.f, 2.f};

}  // namespace

void NavAgent::onActivate() {
    // A re-enabled agent starts afresh: moving, no destination.
    stopped_ = false;
    hasDestination_ = false;
    scene().system<NavigationSystem>().addAgent(*this);
}

void NavAgent::onDeactivate() {
    scene().system<NavigationSystem>().removeAgent(*this);
    hasDestination_ = false;
}

bool NavAgent::setDestination(Vec3 target) {
    if (!live() || !isOnMesh()) return false;
    Vec3 onMesh;
    if (!data_->nearest(target, kDestinationReach, &onMesh)) return false;
    destination_ = onMesh;
    hasDestination_ = true;
    scene().system<NavigationSystem>().requestTarget(*this);
    // Read back after the request rather than assumed, so a destination dropped during it is
    // reported as false.
    return hasDestination_;
}

bool NavAgent::hasPath() const {
    const dtCrowdAgent* ag = crowdAgent(data_, index_);
    return ag && hasDestination_ && ag->targetState != DT_CROWDAGENT_TARGET_FAILED;
}

void NavAgent::setStopped(bool stopped) {
    // An unchanged state sends no new request.
    if (stopped_ == stopped) return;
    stopped_ = stopped;
    if (registered_) scene().system<NavigationSystem>().requestTarget(*this);
}

Vec3 NavAgent::velocity() const {
    const dtCrowdAgent* ag = crowdAgent(data_, index_);
    return ag ? toVec(ag->vel) : Vec3{};
}

bool NavAgent::warp(Vec3 position) {
    if (!live()) return false;
    auto& nav = scene().system<NavigationSystem>();
    Vec3 onMesh;
    // The search range grows with the agent: radius 0.5 gives 2, radius 1.5 gives 3.
    if (!nav.samplePosition(position, std::max(2.f, 2 * radius), &onMesh)) return false;
    // The object moves first, raised from the surface to its pivot height, and only then is the
    // agent reseated.
    object().setPosition(onMesh + Vec3{0, baseOffset, 0});
    nav.reseat(*this);
    return isOnMesh();
}

}  // namespace kr
