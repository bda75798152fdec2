#include "engine/navigation/navigation_system.h"

#include <algorithm>
#include <cmath>

#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_geometry.h"
#include "engine/navigation/nav_mesh_data.h"
#include "engine/navigation/nav_surface.h"
#include "engine/scene/scene.h"

namespace kr {

namespace {
constexpr int kInitialCrowd = 32;
constexpr float kArriveSlack = 0.05f;      // metres: closer than this counts as arrived
constexpr float kMinApproachSpeed = 0.3f;  // braking never crawls slower than this
constexpr float kStallSeconds = 0.5f;      // no progress for this long near the goal: arrived
constexpr float kTurnSpeed = 0.05f;        // slower motion leaves the facing alone
// No separation: it pushes over the whole query range, so agents in a group never settle on
// their destinations. Avoidance and overlap resolution keep them apart.
constexpr unsigned char kUpdateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS |
                                       DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE;

// How far from an agent's feet a surface is searched when it is seated.
Vec3 seatExtents(const NavAgent& a) {
    float r = std::max(1.f, 2 * a.radius);
    return {r, std::max(1.5f, a.height), r};
}

Vec3 feet(const NavAgent& a) { return a.object().position() - Vec3{0, a.baseOffset, 0}; }

dtCrowdAgentParams paramsOf(NavAgent& a, float maxSpeed) {
    dtCrowdAgentParams p{};
    p.radius = std::max(0.05f, a.radius);
    p.height = std::max(0.1f, a.height);
    p.maxAcceleration = std::max(0.f, a.acceleration);
    p.maxSpeed = std::max(0.f, maxSpeed);
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 0;
    p.updateFlags = kUpdateFlags;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = &a;
    return p;
}
}  // namespace

NavigationSystem::NavigationSystem(Scene& scene) : SceneSystem(scene) {}

NavigationSystem::~NavigationSystem() {
    for (auto* a : agents_) {
        a->data_ = nullptr;
        a->index_ = -1;
        a->registered_ = false;
    }
}

NavMeshData* NavigationSystem::surfaceFor(Vec3 p, Vec3 ext, Vec3* onMesh) const {
    for (auto it = surfaces_.rbegin(); it != surfaces_.rend(); ++it)
        if ((*it)->data_->nearest(p, ext, onMesh)) return (*it)->data_.get();
    return nullptr;
}

bool NavigationSystem::samplePosition(Vec3 near, float maxDistance, Vec3* onMesh) const {
    Vec3 found;
    float m = std::max(0.f, maxDistance);
    if (!surfaceFor(near, {m, m, m}, &found)) return false;
    if (distance(found, near) > m) return false;
    if (onMesh) *onMesh = found;
    return true;
}

bool NavigationSystem::build(NavSurface& s) {
    NavGeometry geo;
    s.collectGeometry(geo);
    NavBuildSettings settings;
    settings.cellSize = s.cellSize;
    settings.cellHeight = s.cellHeight;
    settings.agentRadius = s.agentRadius;
    settings.agentHeight = s.agentHeight;
    settings.agentMaxClimb = s.agentMaxClimb;
    settings.maxSlope = s.maxSlope;
    // Every crowd may change (the rebuilt one is re-created, others may lose agents to it).
    for (auto* a : agents_) detach(*a);
    if (!s.data_) s.data_ = std::make_unique<NavMeshData>();
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), &s), surfaces_.end());
    s.error_.clear();
    bool ok = s.data_->build(geo, settings, &s.error_);
    if (ok) {
        s.order_ = ++builds_;
        surfaces_.push_back(&s);
    }
    for (auto* a : agents_) reseat(*a);
    return ok;
}

void NavigationSystem::removeSurface(NavSurface& s) {
    for (auto* a : agents_) detach(*a);
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), &s), surfaces_.end());
    s.data_.reset();
    for (auto* a : agents_) reseat(*a);
}

void NavigationSystem::addAgent(NavAgent& a) {
    if (a.registered_) return;
    a.registered_ = true;
    agents_.push_back(&a);
    reseat(a);
}

void NavigationSystem::removeAgent(NavAgent& a) {
    if (!a.registered_) return;
    detach(a);
    a.registered_ = false;
    agents_.erase(std::remove(agents_.begin(), agents_.end(), &a), agents_.end());
}

void NavigationSystem::detach(NavAgent& a) {
    if (a.data_ && a.data_->crowd && a.index_ >= 0) a.data_->crowd->removeAgent(a.index_);
    a.data_ = nullptr;
    a.index_ = -1;
}

void NavigationSystem::reseat(NavAgent& a) {
    detach(a);
    attach(a, feet(a));
    a.stamp_ = a.object().placementStamp();
    a.written_ = a.object().position();
}

bool NavigationSystem::attach(NavAgent& a, Vec3 position) {
    Vec3 onMesh;
    NavMeshData* d = surfaceFor(position, seatExtents(a), &onMesh);
    if (!d) return false;
    int seated = 0;
    for (auto* other : agents_) seated += other->data_ == d;
    if (!d->crowd || seated >= d->crowdCapacity) {
        // A full crowd is re-created twice as large with its agents seated again.
        std::vector<NavAgent*> moving;
        for (auto* other : agents_)
            if (other->data_ == d) {
                moving.push_back(other);
                detach(*other);
            }
        if (!d->makeCrowd(std::max(kInitialCrowd, d->crowdCapacity * 2))) return false;
        for (auto* other : moving) attach(*other, feet(*other));
    }
    dtCrowdAgentParams p = paramsOf(a, a.speed);
    const float pos[3] = {onMesh.x, onMesh.y, onMesh.z};
    int idx = d->crowd->addAgent(pos, &p);
    if (idx < 0) return false;
    a.data_ = d;
    a.index_ = idx;
    requestTarget(a);
    return true;
}

void NavigationSystem::requestTarget(NavAgent& a) {
    if (!a.isOnMesh()) return;
    dtCrowd& crowd = *a.data_->crowd;
    if (!a.hasDestination_ || a.stopped_) {
        // Zero velocity rather than no target: the crowd would otherwise let it drift.
        const float zero[3] = {0, 0, 0};
        crowd.requestMoveVelocity(a.index_, zero);
        return;
    }
    Vec3 onMesh;
    dtPolyRef ref = a.data_->nearest(a.destination_, seatExtents(a), &onMesh);
    if (!ref) {
        a.hasDestination_ = false;
        requestTarget(a);
        return;
    }
    a.destination_ = onMesh;
    a.bestLeft_ = 1e30f;
    a.stalled_ = 0;
    const float pos[3] = {onMesh.x, onMesh.y, onMesh.z};
    crowd.requestMoveTarget(a.index_, ref, pos);
}

// Brakes ahead of the stopping distance so the agent halts there instead of sliding past. The
// crowd itself slows agents within two radii of the path's end; that is undone here, as the two
// together would crawl towards the goal.
void NavigationSystem::steer(NavAgent& a) {
    const dtCrowdAgent* ag = crowdAgent(a.data_, a.index_);
    if (!ag) return;
    float maxSpeed = std::max(0.f, a.speed);
    if (a.hasDestination_ && !a.stopped_) {
        bool complete;
        float left = pathLeft(*ag, a.destination_, &complete);
        float room = std::max(0.f, left - a.stoppingDistance);
        float braking = std::sqrt(2 * 0.8f * std::max(0.01f, a.acceleration) * room);
        float wanted = std::min(maxSpeed, std::max(braking, kMinApproachSpeed));
        float crowdScale = 1;
        if (complete) crowdScale = clamp(left / (2 * std::max(0.05f, a.radius)), 0.05f, 1.f);
        maxSpeed = std::min(maxSpeed, wanted / crowdScale);
    }
    dtCrowdAgentParams p = paramsOf(a, maxSpeed);
    a.data_->crowd->updateAgentParameters(a.index_, &p);
}

void NavigationSystem::writeBack(NavAgent& a, float seconds) {
    const dtCrowdAgent* ag = crowdAgent(a.data_, a.index_);
    if (!ag) return;
    if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
        detach(a);
        a.stamp_ = a.object().placementStamp();
        return;
    }
    if (a.hasDestination_ && !a.stopped_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        bool complete;
        float left = pathLeft(*ag, a.destination_, &complete);
        if (left < a.bestLeft_ - 0.01f) {
            a.bestLeft_ = left;
            a.stalled_ = 0;
        } else {
            a.stalled_ += seconds;
        }
        // A goal on the surface's rim cannot be reached exactly, as the crowd keeps agents a
        // radius off the rim: within a radius and no longer closing in counts as arrived.
        bool stuck = a.stalled_ > kStallSeconds && left <= a.stoppingDistance + a.radius;
        if (complete && (left <= std::max(a.stoppingDistance, kArriveSlack) || stuck)) {
            a.hasDestination_ = false;
            requestTarget(a);
        }
    }
    SceneObject& o = a.object();
    Vec3 target = toVec(ag->npos) + Vec3{0, a.baseOffset, 0};
    if (lengthSquared(target - o.position()) > 1e-12f) o.setPosition(target);
    Vec3 v = toVec(ag->vel);
    v.y = 0;
    if (a.angularSpeed > 0 && length(v) > kTurnSpeed) {
        Vec3 e = o.eulerAngles();
        float want = std::atan2(v.x, v.z) * kRadToDeg;
        float turn =
            clamp(deltaAngle(e.y, want), -a.angularSpeed * seconds, a.angularSpeed * seconds);
        if (std::fabs(turn) > 1e-4f) o.setEulerAngles({e.x, e.y + turn, e.z});
    }
    a.stamp_ = o.placementStamp();
    a.written_ = o.position();
}

void NavigationSystem::frameUpdate(float seconds) {
    // No time, no step: a zero step only turns agents on the spot.
    if (seconds <= 0 || agents_.empty()) return;
    for (auto* a : agents_) {
        // Placed by code since the last write: follow the teleport. Turning by code is not one.
        if (a->object().placementStamp() != a->stamp_) {
            if (distance(a->object().position(), a->written_) > 1e-4f)
                reseat(*a);
            else
                a->stamp_ = a->object().placementStamp();
        }
        steer(*a);
    }
    for (auto* s : surfaces_)
        if (s->data_->crowd) s->data_->crowd->update(seconds, nullptr);
    for (auto* a : agents_) writeBack(*a, seconds);
}

}  // namespace kr
