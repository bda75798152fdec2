#pragma once
// Runs an animation graph on its object: parameters, the current state, cross-fades, events and
// the pose a figure renderer draws.
//
// "The current state" is the state the graph is in, not where it is heading: during a
// cross-fade the source state stays current (and keeps advancing) until the fade ends, so
// currentStateName answers the destination only once it is fully reached. Game logic that asks
// "is the hero running" thereby waits for the running state to be reached, and no further
// transition is taken while a fade runs. nextStateName tells where a running fade is heading.
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/anim_graph.h"
#include "engine/scene/component.h"

namespace kr {

class Animator : public Component {
  public:
    std::shared_ptr<const AnimGraph> graph;
    float speed = 1;  // multiplies every state's speed

    void setBool(const std::string& name, bool value);
    void setInteger(const std::string& name, int value);
    // Stays set until a transition that tests it is taken, or until reset.
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool getBool(const std::string& name) const;
    int getInteger(const std::string& name) const;
    float getFloat(const std::string& name) const;
    bool hasParameter(const std::string& name) const { return param(name) >= 0; }

    // Layer 0 is the only layer; other layers answer an empty name.
    std::string currentStateName(int layer = 0) const;
    bool isInState(const std::string& name) const;
    bool inTransition() const { return next_.state >= 0; }
    // The destination of a running cross-fade, empty when none runs.
    std::string nextStateName() const;
    // The current state's normalised time; it counts passes (2.25 is a quarter into the third).
    float normalizedTime() const { return cur_.time; }
    // Worked out on its first read after a change: only a figure being drawn reads it.
    const Pose& pose() const;

    // Jumps to a state at once (no fade), e.g. for a scene's posing; unknown names are ignored.
    void play(const std::string& state, float normalizedTime = 0);
    // Entry state, default parameters, rest of the fade dropped.
    void resetToEntry();
    // Advances by `seconds` of animation time; onFrame calls it with the scaled frame time.
    void advance(float seconds);

    void onCreate() override;
    void onActivate() override;
    void onDeactivate() override;
    void onFrame() override;

  private:
    struct Playing {
        int state = -1;
        float time = 0;
        float prevTime = 0;
    };
    struct CompiledTransition {
        int from = -1;  // -1: any state
        int to = -1;
        std::vector<int> params;  // parameter index per condition
        const AnimTransition* source = nullptr;
    };

    bool ensureCompiled();
    int param(const std::string& name) const;
    void setValue(const std::string& name, float value);
    void enter(Playing& slot, int state, float time);
    bool stepSlot(Playing& slot, float seconds);  // false when a handler changed the animator
    bool fireEvents(int state, float from, float to);
    bool conditionsHold(const CompiledTransition& t) const;
    bool exitReached(const CompiledTransition& t) const;
    void evaluateTransitions();
    void take(const CompiledTransition& t);
    void samplePose();
    float sampleTime(const Playing& slot) const;

    const AnimGraph* compiled_ = nullptr;
    std::shared_ptr<const AnimGraph> held_;  // keeps the compiled graph alive
    std::vector<CompiledTransition> transitions_;
    std::vector<float> values_;
    Playing cur_, next_;
    float fadeElapsed_ = 0, fadeDuration_ = 0;
    // What the pose is sampled from (states, their sample times and the fade's weight), kept
    // by samplePose; pose() works it out from them when read.
    struct PoseFrom {
        int state = -1, next = -1;
        float time = 0, nextTime = 0, weight = 1;
    };
    PoseFrom poseFrom_;
    mutable Pose pose_;
    mutable bool poseStale_ = false;
    uint64_t generation_ = 0;  // bumped by resets and jumps, so a step notices them
    bool resetOnActivate_ = false;
};

}  // namespace kr
