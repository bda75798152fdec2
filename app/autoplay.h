#pragma once
// The built-in player. It looks at what the screen shows (the hero, enemies and their drawn
// cones, bullets, bombs, floors, barriers and trees, the buttons) and plays through the same
// pointer a person uses: it presses the menu and result buttons and steers the hero by
// dragging. It never reads the game's internal state to decide a move.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"

namespace kr {
class Engine;
class Scene;
}  // namespace kr

namespace kr::app {

struct AutoplayOptions {
    int levels = 1;                 // levels to win before the run ends
    int tries = 3;                  // attempts at one level before the run gives up
    float frameTime = 1 / 60.f;     // fixed real seconds per frame
    float maxAttemptSeconds = 180;  // game seconds of play before an attempt counts as stuck
    float maxScreenSeconds = 120;   // seconds waiting for a screen or a button before giving up
    std::function<void(const std::string&)> print;  // one line per event; null: stdout
    bool trace = false;               // what the pilot sees and wants, on stderr, 10 times a second
    double stopAtSeconds = 0;         // > 0: the run ends once this much game time has passed
    std::function<void()> afterStep;  // called after every frame (sound recording)
};

struct AutoplayResult {
    int attempts = 0, wins = 0, losses = 0, stuck = 0, kills = 0;
    int lastLevel = -1;   // level number of the last attempt
    bool gaveUp = false;  // a level was lost `tries` times, or a screen never came
    std::string reason;   // why the run ended early
};

// Runs the engine frame by frame until `levels` levels are won or the run gives up.
AutoplayResult runAutoplay(Engine& engine, const AutoplayOptions& options);

// The steering half: one decision per frame while a level is being played.
class Pilot {
  public:
    explicit Pilot(Engine& engine);
    ~Pilot();
    // Feeds this frame's pointer events; call before Engine::step.
    void steer(Scene& level);
    // Lifts the finger (between levels, before pressing buttons).
    void letGo();
    bool holding() const { return holding_; }
    bool trace = false;

    // What the screen shows this frame, in the ground plane.
    struct Sight;

  private:
    Vec3 choose(const Sight& s, bool& stop);
    Engine& engine_;
    bool holding_ = false;
    Vec2 anchor_;
    Vec3 lastHero_;
    float stillSeconds_ = 0, waitSeconds_ = 0, escapeSeconds_ = 0;
    Vec3 escapeDir_;
    float orbitSide_ = 1;  // which way round the target the hero circles
    float bestDistance_ = 0, noHeadway_ = 0, push_ = 0;
    Vec2 lastTarget_;
    // Where the way to another floor crosses the shared edge: shifted along it when the middle
    // gives no headway (a barrier in the way).
    int crossing_ = 0, crossingFloor_ = -1;
    float crossBest_ = 0, crossStall_ = 0;
    struct Memory;
    std::unique_ptr<Memory> memory_;
};

}  // namespace kr::app
