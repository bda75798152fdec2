/*
 * Turns the enabled flag and the object's active state into activate and deactivate hooks. Every
 * change goes through reconcile, which compares the wanted state with live_ and calls a hook only
 * where they differ. Routines go to the engine's scheduler with this component as their owner.
 */
#include "engine/scene/component.h"

#include "engine/scene/engine.h"

namespace kr {

Component::~Component() { token_->alive = false; }

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }
Time& Component::time() const { return engine().time; }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!object_->pendingBuild_) reconcile();
}

void Component::reconcile() {
    if (destroyed_) return;
    if (object_->activeInHierarchy_ && !created_) {
        created_ = true;
        onCreate();
        // onCreate may have destroyed this component, which must then get no activation.
        if (destroyed_) return;
    }
    bool shouldLive = created_ && enabled_ && object_->activeInHierarchy_ && !object_->dying_;
    if (shouldLive && !live_) {
        // Set before the hook, so a setEnabled call inside onActivate sees this component as live.
        live_ = true;
        if (!firstFrameDone_) engine().queueFirstFrame(*this);
        onActivate();
    } else if (!shouldLive && live_) {
        live_ = false;
        onDeactivate();
    }
}

RoutineHandle Component::startRoutine(Routine r) {
    // An inactive object cannot run routines, as the routine would be ended by the very
    // deactivation that already happened.
    if (!object_->activeInHierarchy_ || object_->dying_ || destroyed_) return {};
    return engine().routines().start(this, std::move(r));
}

void Component::stopRoutine(const RoutineHandle& h) { engine().routines().stop(h); }

RoutineHandle Component::invoke(std::function<void()> f, float seconds) {
    return startRoutine(delayedCall(std::move(f), seconds));
}

}  // namespace kr
