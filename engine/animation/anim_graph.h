#pragma once
// An animation state machine as data: parameters, states with clips and events, transitions.
#include <string>
#include <vector>

#include "engine/animation/pose.h"

namespace kr {

enum class AnimParamType { Bool, Int, Float, Trigger };

struct AnimParam {
    std::string name;
    AnimParamType type = AnimParamType::Bool;
    float defaultValue = 0;  // bools and triggers: non-zero is set
};

// An event fires when the state's normalised time passes `time` (0..1), once per pass.
struct AnimEvent {
    float time = 0;
    std::string function;
    std::string text;
};

struct AnimState {
    std::string name;
    float duration = 1;  // seconds per pass at speed 1
    bool loop = true;
    float speed = 1;
    std::vector<AnimEvent> events;
    Clip clip;
};

enum class AnimCondMode {
    If,        // bool set / trigger set
    IfNot,     // bool clear
    Greater,   // int or float above threshold
    Less,      // int or float below threshold
    Equals,    // int equal to threshold
    NotEqual,  // int not equal to threshold
};

struct AnimCondition {
    std::string param;
    AnimCondMode mode = AnimCondMode::If;
    float threshold = 0;
};

inline constexpr const char* kAnyState = "*";

struct AnimTransition {
    std::string from;  // a state name, or "*" for any state
    std::string to;
    std::vector<AnimCondition> conditions;  // all must hold
    float exitTime = -1;    // normalised time of `from` the transition waits for; < 0: none
    float duration = 0.1f;  // cross-fade length in seconds; 0 switches at once
    bool canTransitionToSelf = false;  // only for "*" transitions

    AnimTransition& when(std::string param, AnimCondMode mode = AnimCondMode::If,
                         float threshold = 0) {
        conditions.push_back({std::move(param), mode, threshold});
        return *this;
    }
    AnimTransition& exitAt(float t) {
        exitTime = t;
        return *this;
    }
    AnimTransition& blend(float seconds) {
        duration = seconds;
        return *this;
    }
};

struct AnimGraph {
    std::vector<AnimParam> params;
    std::vector<AnimState> states;
    // Evaluated in order each frame: every "*" transition first, then those of the current state.
    std::vector<AnimTransition> transitions;
    std::string entryState;  // empty: the first state

    AnimGraph& addBool(std::string name, bool value = false) {
        params.push_back({std::move(name), AnimParamType::Bool, value ? 1.f : 0.f});
        return *this;
    }
    AnimGraph& addInt(std::string name, int value = 0) {
        params.push_back({std::move(name), AnimParamType::Int, float(value)});
        return *this;
    }
    AnimGraph& addFloat(std::string name, float value = 0) {
        params.push_back({std::move(name), AnimParamType::Float, value});
        return *this;
    }
    AnimGraph& addTrigger(std::string name) {
        params.push_back({std::move(name), AnimParamType::Trigger, 0});
        return *this;
    }
    AnimState& addState(std::string name, float duration, bool loop, Clip clip = {}) {
        AnimState s;
        s.name = std::move(name);
        s.duration = duration;
        s.loop = loop;
        s.clip = std::move(clip);
        states.push_back(std::move(s));
        return states.back();
    }
    AnimTransition& addTransition(std::string from, std::string to) {
        AnimTransition t;
        t.from = std::move(from);
        t.to = std::move(to);
        transitions.push_back(std::move(t));
        return transitions.back();
    }

    int findState(const std::string& name) const;
    int findParam(const std::string& name) const;
};

}  // namespace kr
