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

class NavAgent;
class NavSurface;
struct NavMeshData;

class NavigationSystem : public SceneSystem {
  public:
    explicit NavigationSystem(Scene& scene);
    ~NavigationSystem() override;

    void frameUpdate(float seconds) override;

    // Nearest ground point within `maxDistance` (horizontally and vertically) on any surface,
    // preferring the most recent surface.
    bool samplePosition(Vec3 near, float maxDistance, Vec3* onMesh) const;
    const std::vector<NavSurface*>& surfaces() const { return surfaces_; }
    int agentCount() const { return int(agents_.size()); }

  private:
    friend class NavSurface;
    friend class NavAgent;
    bool build(NavSurface& surface);
    void removeSurface(NavSurface& surface);
    void addAgent(NavAgent& agent);
    void removeAgent(NavAgent& agent);
    // Takes the agent out of its crowd (if any) and seats it again at its object's position.
    void reseat(NavAgent& agent);
    void detach(NavAgent& agent);
    bool attach(NavAgent& agent, Vec3 position);
    void requestTarget(NavAgent& agent);
    void steer(NavAgent& agent);
    void writeBack(NavAgent& agent, float seconds);
    NavMeshData* surfaceFor(Vec3 position, Vec3 halfExtents, Vec3* onMesh) const;

    std::vector<NavSurface*> surfaces_;  // built ones, oldest build first
    std::vector<NavAgent*> agents_;      // live agents
    uint64_t builds_ = 0;
};

}  // namespace kr
