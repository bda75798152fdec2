#pragma once
// The built-in player's steering: one decision per frame while a level is being played, made
// from what the screen shows (hero, floors, enemies with their facing, drawn cones and marks,
// bullets, bombs and their countdown rings, parkour pieces, walls) and carried out by
// dragging the pointer.
#include <memory>
#include <vector>

#include "core/math.h"

namespace kr {
class Engine;
class RayFan;
class Scene;
class SceneObject;
}  // namespace kr

namespace kr::app {

class Pilot {
  public:
    explicit Pilot(Engine& engine);
    ~Pilot();
    // Feeds this frame's pointer events; call before Engine::step.
    void steer(Scene& level);
    // Lifts the finger (between levels, before pressing buttons).
    void letGo();
    // Forgets what it learnt about the last attempt (a new attempt starts).
    void reset();
    bool holding() const { return holding_; }
    bool trace = false;

    // What the screen shows this frame, in the ground plane.
    struct Sight;
    // The decision under way: the target, the wanted heading and the way there.
    struct Plan;

  private:
    Vec2 choose(const Sight& s, bool& stop);
    void pickTarget(const Sight& s, Plan& p) const;
    void followCrossing(const Sight& s, Plan& p);
    void approach(const Sight& s, Plan& p);
    void circleIn(const Sight& s, Plan& p);
    void holdAtStart(Plan& p);
    void dareAfterNoKill(const Sight& s, Plan& p);
    float headingCost(const Sight& s, const Plan& p, Vec2 heading, float speed) const;
    float carriedCost(const Sight& s, const Plan& p, Vec2 from, Vec2 heading, float ahead) const;
    Vec2 bestHeading(const Sight& s, const Plan& p, bool& stop) const;
    // Plans seconds long, rolled forward on what is seen.
    struct Roll;
    float planCost(const Sight& s, const Plan& p, Vec2 heading, float speed, float bound) const;
    void rollStep(const Sight& s, const Plan& p, Roll& r, Vec2 dir, float speed, float t0) const;
    Vec2 rollGoal(const Sight& s, const Plan& p, Vec2 pos, float t) const;
    float wayLeft(const Sight& s, const Plan& p, const Roll& r) const;
    void unstick(Vec2 hero, Vec2& dir, bool& stop);
    void drag(Vec2 dir);
    void traceLine(const Sight& s, const Plan& p) const;
    void traceAlerts(const Sight& s, const Plan& p) const;

    Engine& engine_;
    bool holding_ = false;
    Vec2 anchor_;
    Vec2 lastHero_;
    float stillSeconds_ = 0, waitSeconds_ = 0, escapeSeconds_ = 0, runSeconds_ = 0;
    Vec2 escapeDir_;
    Vec2 lastRun_;  // the heading run last frame, if it ran
    bool ranLast_ = false;
    float noKill_ = 0;       // seconds since an enemy last fell
    int standing_ = 0;       // enemies seen standing
    float orbitSide_ = 1;    // which way round the target the hero circles
    float sideSeconds_ = 0;  // since the way round last changed for room
    float bestDistance_ = 0, noHeadway_ = 0, push_ = 0, circling_ = 0, closest_ = 0;
    Vec2 lastTarget_;
    const SceneObject* committedTo_ = nullptr;  // the calm target a run is under way at
    float playSeconds_ = 0;                     // since the attempt began
    // Where the way to another floor crosses the shared edge: shifted along it when the middle
    // gives no headway (a barrier in the way).
    int crossing_ = 0, crossingFloor_ = -1;
    float crossBest_ = 0, crossStall_ = 0;
    struct Memory;
    std::unique_ptr<Memory> memory_;
    std::unique_ptr<RayFan> walls_;    // kept between frames for its buffers
    mutable std::vector<Vec2> ahead_;  // per plan step and enemy: where it is seen going
};

}  // namespace kr::app
