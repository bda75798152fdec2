/*
 * Plays a graph: advance moves the current state, and the fade's target if there is one, fires the
 * events passed on the way, and looks for a new transition only when no fade runs. ensureCompiled
 * resolves names to indices once per graph and restarts playback when the graph pointer has
 * changed. Event handlers may call back in, so resets and jumps bump generation_, and a step in
 * progress stops when it notices. samplePose only records what to show; pose() runs the clips on
 * the first read.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/engine.h"

namespace kr {

namespace {
// A huge frame on a short looping state would otherwise fire events without end.
constexpr int kMaxPassesPerStep = 64;
// Frame times summed in floats fall a hair short of round numbers; exits and fades forgive it.
constexpr float kSlack = 1e-4f;
}  // namespace

bool Animator::ensureCompiled() {
    // Compared by pointer, so a graph edited in place goes unnoticed and the indices and source
    // pointers built below would no longer match it.
    if (graph.get() == compiled_) return compiled_ && !compiled_->states.empty();
    held_ = graph;
    compiled_ = graph.get();
    transitions_.clear();
    if (compiled_) {
        for (auto& t : compiled_->transitions) {
            CompiledTransition c;
            c.from = t.from == kAnyState ? -1 : compiled_->findState(t.from);
            c.to = compiled_->findState(t.to);
            // A transition naming a state the graph lacks is a wiring fault: it never fires.
            if (c.to < 0 || (c.from < 0 && t.from != kAnyState)) continue;
            // An unknown parameter is kept as -1, and conditionsHold then refuses the transition
            // each time.
            for (auto& cond : t.conditions) c.params.push_back(compiled_->findParam(cond.param));
            c.source = &t;
            transitions_.push_back(std::move(c));
        }
    }
    resetToEntry();
    return compiled_ && !compiled_->states.empty();
}

void Animator::resetToEntry() {
    ++generation_;
    next_ = {};
    fadeElapsed_ = fadeDuration_ = 0;
    values_.clear();
    cur_ = {};
    if (!compiled_ || compiled_->states.empty()) {
        pose_ = Pose{};
        poseStale_ = false;
        return;
    }
    // Same order as the graph's params, so one index serves both lists.
    for (auto& p : compiled_->params) values_.push_back(p.defaultValue);
    // An entry name the graph lacks gives -1, which falls back to state 0.
    int entry = compiled_->entryState.empty() ? 0 : compiled_->findState(compiled_->entryState);
    enter(cur_, std::max(entry, 0), 0);
    samplePose();
}

void Animator::play(const std::string& state, float normalizedTime) {
    if (!ensureCompiled()) return;
    int s = compiled_->findState(state);
    if (s < 0) return;
    // Parameter values survive a jump, unlike a reset. The bump makes a step that is firing events
    // give up instead of carrying on with the old state.
    ++generation_;
    next_ = {};
    fadeElapsed_ = fadeDuration_ = 0;
    enter(cur_, s, normalizedTime);
    samplePose();
}

void Animator::enter(Playing& slot, int state, float time) {
    slot.state = state;
    // With equal times nothing counts as passed yet, so an event at exactly this time fires in the
    // next step.
    slot.time = slot.prevTime = time;
}

int Animator::param(const std::string& name) const {
    return compiled_ ? compiled_->findParam(name) : -1;
}

// Unknown names are ignored, as a graph may leave out parameters a component sets.
void Animator::setValue(const std::string& name, float value) {
    // A value set right after assigning a new graph must come after the compile, whose reset would
    // otherwise wipe it.
    if (!ensureCompiled()) return;
    int i = param(name);
    if (i >= 0) values_[size_t(i)] = value;
}

void Animator::setBool(const std::string& name, bool value) { setValue(name, value ? 1.f : 0.f); }
void Animator::setInteger(const std::string& name, int value) { setValue(name, float(value)); }
void Animator::setTrigger(const std::string& name) { setValue(name, 1.f); }
void Animator::resetTrigger(const std::string& name) { setValue(name, 0.f); }

float Animator::getFloat(const std::string& name) const {
    if (!const_cast<Animator*>(this)->ensureCompiled()) return 0;
    int i = param(name);
    return i >= 0 ? values_[size_t(i)] : 0.f;
}
bool Animator::getBool(const std::string& name) const { return getFloat(name) != 0; }
int Animator::getInteger(const std::string& name) const { return int(std::lround(getFloat(name))); }

std::string Animator::currentStateName(int layer) const {
    if (layer != 0 || !const_cast<Animator*>(this)->ensureCompiled()) return {};
    return compiled_->states[size_t(cur_.state)].name;
}

bool Animator::isInState(const std::string& name) const { return currentStateName() == name; }

std::string Animator::nextStateName() const {
    if (!compiled_ || next_.state < 0) return {};
    return compiled_->states[size_t(next_.state)].name;
}

void Animator::onCreate() { ensureCompiled(); }

void Animator::onActivate() {
    // The reset waits for reactivation, so the last state can still be read while the object is
    // inactive.
    if (resetOnActivate_) {
        resetOnActivate_ = false;
        resetToEntry();
    }
}

// Only the object's deactivation resets; disabling the component alone freezes it.
void Animator::onDeactivate() {
    if (!object().activeInHierarchy()) resetOnActivate_ = true;
}

void Animator::onFrame() { advance(time().frameTime()); }

void Animator::advance(float seconds) {
    // When no time passes, transitions wait too: a trigger set meanwhile stays set until time
    // moves.
    if (!ensureCompiled() || seconds <= 0) return;
    if (!stepSlot(cur_, seconds)) return;
    if (next_.state >= 0) {
        if (!stepSlot(next_, seconds)) return;
        fadeElapsed_ += seconds;
        if (fadeElapsed_ >= fadeDuration_ - kSlack) {
            // The target keeps the time it gathered during the fade, and its own transitions are
            // tried in this same step.
            cur_ = next_;
            next_ = {};
            fadeElapsed_ = fadeDuration_ = 0;
        }
    }
    if (next_.state < 0) evaluateTransitions();
    samplePose();
}

bool Animator::stepSlot(Playing& slot, float seconds) {
    const AnimState& s = compiled_->states[size_t(slot.state)];
    // In passes per second: speed 1, state speed 2 and duration 0.5 give 4, so a 0.1 s step adds
    // 0.4. Negative speeds count as 0, so time never runs backwards.
    float rate = std::max(0.f, speed * s.speed) / std::max(s.duration, 1e-4f);
    slot.prevTime = slot.time;
    slot.time += seconds * rate;
    return fireEvents(slot.state, slot.prevTime, slot.time);
}

bool Animator::fireEvents(int state, float from, float to) {
    const AnimState& s = compiled_->states[size_t(state)];
    if (s.events.empty() || to <= from) return true;
    uint64_t gen = generation_;
    // Going from 0.9 to 1.2 on a loop visits passes 0 and 1: an event at 0.95 fires in the first,
    // one at 0.1 fires as 1.1 in the second. A state that doesn't loop has only pass 0, though its
    // time runs on past 1.
    int firstPass = s.loop ? int(std::floor(from)) : 0;
    int lastPass = s.loop ? std::min(int(std::floor(to)), firstPass + kMaxPassesPerStep) : 0;
    for (int pass = firstPass; pass <= lastPass; ++pass) {
        for (size_t e = 0; e < s.events.size(); ++e) {
            float at = float(pass) + s.events[e].time;
            // Half-open range: an event exactly at the step's end is left to the next step, so it
            // fires once, not twice.
            if (at < from || at >= to) continue;
            // Copies, as a handler may replace the graph under us.
            std::string function = s.events[e].function, text = s.events[e].text;
            auto& comps = object().components();
            // Indexed, with the size read anew each round, as a handler may add components while
            // this runs.
            for (size_t i = 0; i < comps.size(); ++i) {
                Component* c = comps[i].get();
                if (c->destroyed()) continue;
                c->onAnimationEvent(function, text);
                // Checked before s is touched again, since a recompile may have released the graph
                // it refers to. The pointer test catches a graph that was swapped but not yet
                // compiled.
                if (gen != generation_ || graph.get() != compiled_) return false;
            }
        }
    }
    return true;
}

bool Animator::conditionsHold(const CompiledTransition& t) const {
    const auto& conds = t.source->conditions;
    for (size_t i = 0; i < conds.size(); ++i) {
        int p = t.params[i];
        if (p < 0) return false;
        float v = values_[size_t(p)];
        float th = conds[i].threshold;
        bool ok = false;
        switch (conds[i].mode) {
            case AnimCondMode::If:
                ok = v != 0;
                break;
            case AnimCondMode::IfNot:
                ok = v == 0;
                break;
            case AnimCondMode::Greater:
                ok = v > th;
                break;
            case AnimCondMode::Less:
                ok = v < th;
                break;
            case AnimCondMode::Equals:
                ok = std::lround(v) == std::lround(th);
                break;
            case AnimCondMode::NotEqual:
                ok = std::lround(v) != std::lround(th);
                break;
        }
        if (!ok) return false;
    }
    // No conditions also ends here, so such a transition depends on its exit time alone.
    return true;
}

// Below 1 on a looping state the exit time recurs every pass and must be crossed in this step;
// otherwise it holds from the moment it is reached.
bool Animator::exitReached(const CompiledTransition& t) const {
    float e = t.source->exitTime;
    if (e < 0) return true;
    const AnimState& s = compiled_->states[size_t(cur_.state)];
    // Exit time 0.75, step from 0.7 to 0.8: the floors are 0 and -1, so it is crossed. From 0.8 to
    // 0.9 both are 0, and the next chance comes at 1.75.
    if (s.loop && e < 1)
        return std::floor(cur_.time + kSlack - e) > std::floor(cur_.prevTime + kSlack - e);
    return cur_.time >= e - kSlack;
}

void Animator::evaluateTransitions() {
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& t : transitions_) {
            bool any = t.from < 0;
            if (pass == 0 ? !any : t.from != cur_.state) continue;
            // Without this, an any-state transition whose conditions keep holding would restart
            // its own state again and again.
            if (any && t.to == cur_.state && !t.source->canTransitionToSelf) continue;
            if (!exitReached(t) || !conditionsHold(t)) continue;
            take(t);
            return;
        }
    }
}

void Animator::take(const CompiledTransition& t) {
    const auto& conds = t.source->conditions;
    for (size_t i = 0; i < conds.size(); ++i) {
        int p = t.params[i];
        // Only triggers this transition tests are used up; other triggers stay set, and bools keep
        // their value.
        if (p >= 0 && compiled_->params[size_t(p)].type == AnimParamType::Trigger)
            values_[size_t(p)] = 0;
    }
    // next_ stays empty here, so the target is current at once and inTransition never reports a
    // fade.
    if (t.source->duration <= 0) {
        enter(cur_, t.to, 0);
        return;
    }
    enter(next_, t.to, 0);
    fadeElapsed_ = 0;
    fadeDuration_ = t.source->duration;
}

float Animator::sampleTime(const Playing& slot) const {
    const AnimState& s = compiled_->states[size_t(slot.state)];
    // A loop at 2.25 samples its clip at 0.25; otherwise 1.3 is held at 1, the clip's last pose.
    return s.loop ? slot.time - std::floor(slot.time) : std::min(slot.time, 1.f);
}

void Animator::samplePose() {
    // Every change of the graph (ensureCompiled) samples anew, so the states named here are
    // those of the graph pose() finds.
    poseFrom_.state = cur_.state;
    poseFrom_.time = sampleTime(cur_);
    poseFrom_.next = next_.state;
    if (next_.state >= 0) {
        poseFrom_.nextTime = sampleTime(next_);
        // 0.05 s into a 0.2 s fade gives 0.25, a quarter of the way to the target.
        poseFrom_.weight = fadeDuration_ > 0 ? fadeElapsed_ / fadeDuration_ : 1.f;
    }
    poseStale_ = true;
}

const Pose& Animator::pose() const {
    if (!poseStale_) return pose_;
    poseStale_ = false;
    // Clips edit the pose they are given, so each state starts from a default one; a state without
    // a clip shows just that.
    Pose a;
    const AnimState& s = compiled_->states[size_t(poseFrom_.state)];
    if (s.clip) s.clip(poseFrom_.time, a);
    if (poseFrom_.next < 0) {
        pose_ = a;
        return pose_;
    }
    Pose b;
    const AnimState& n = compiled_->states[size_t(poseFrom_.next)];
    if (n.clip) n.clip(poseFrom_.nextTime, b);
    pose_ = blend(a, b, poseFrom_.weight);
    return pose_;
}

}  // namespace kr
