#pragma once
// The scene's navigation: its surfaces and agents. Each frame it steps the crowds with the
// scaled frame time and writes the agents' positions and turns back into their objects.
//
// Several surfaces: an agent joins the most recently built surface with ground near it, and
// every build re-seats all agents (their crowd is re-created), so a surface built later over
// the same floors (e.g. after more obstacles appear) takes over the agents standing on them.
#include <cstdint>
#include <vector>

#include "core/math.h"
#include "engine/scene/system.h"

namespace kr {

class NavMeshAgent;
class NavMeshSurface;
struct NavMeshData;

class NavigationSystem : public SceneSystem {
public:
    explicit NavigationSystem(Scene& scene);
    ~NavigationSystem() override;

    void frameUpdate(float seconds) override;

    // Nearest ground point within `maxDistance` (horizontally and vertically) on any surface,
    // preferring the most recent surface.
    bool samplePosition(Vec3 near, float maxDistance, Vec3* onMesh) const;
    const std::vector<NavMeshSurface*>& surfaces() const { return surfaces_; }
    int agentCount() const { return int(agents_.size()); }

private:
    friend class NavMeshSurface;
    friend class NavMeshAgent;
    bool build(NavMeshSurface& surface);
    void removeSurface(NavMeshSurface& surface);
    void addAgent(NavMeshAgent& agent);
    void removeAgent(NavMeshAgent& agent);
    // Takes the agent out of its crowd (if any) and seats it again at its object's position.
    void reseat(NavMeshAgent& agent);
    void detach(NavMeshAgent& agent);
    bool attach(NavMeshAgent& agent, Vec3 position);
    void requestTarget(NavMeshAgent& agent);
    void pushParams(NavMeshAgent& agent, bool force);
    void steer(NavMeshAgent& agent);
    void writeBack(NavMeshAgent& agent, float seconds);
    NavMeshData* surfaceFor(Vec3 position, Vec3 halfExtents, Vec3* onMesh) const;

    std::vector<NavMeshSurface*> surfaces_;  // built ones, oldest build first
    std::vector<NavMeshAgent*> agents_;      // live agents
    uint64_t builds_ = 0;
};

}  // namespace kr
