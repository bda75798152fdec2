/*
 * Drives the main loop: each step runs input, first-frame hooks, physics steps, frame hooks, due
 * routines and after-frame hooks, then the deferred work. Components sit in one list per hook they
 * override and remember their slot in it. Leaving a list only blanks the slot, so lists can change
 * while they are walked; endOfFrame closes the gaps. Keeping objects and loading scenes also wait
 * for endOfFrame, when no hook list is being walked.
 */
#include "engine/scene/engine.h"

#include <algorithm>
#include <cstdio>

namespace kr {

Engine::Engine(Services s)
    : services(s), persistent_(std::make_unique<Scene>(*this, "kept", -1)), routines_(time) {}

// Members are destroyed in reverse order of declaration, which would take routines_ and the lists
// before the scenes.
Engine::~Engine() {
    // Scenes first: their destroy hooks still use the routine scheduler and the hook lists.
    active_.reset();
    persistent_.reset();
}

int Engine::addScene(std::string name, SceneBuilder builder) {
    builders_.emplace_back(std::move(name), std::move(builder));
    return int(builders_.size()) - 1;
}

void Engine::openScene(int index) {
    if (index < 0 || index >= sceneCount()) {
        std::fprintf(stderr, "kickrun: there is no scene with build index %d\n", index);
        return;
    }
    if (active_) {
        active_->clear();
        active_.reset();
    }
    // Set before the builder runs, so building code that asks for activeScene gets the new scene.
    active_ = std::make_unique<Scene>(*this, builders_[size_t(index)].first, index);
    activeIndex_ = index;
    ++loads_;
    active_->beginBuild();
    builders_[size_t(index)].second(*active_);
    active_->endBuild();
}

// The last request in a frame wins. A negative index counts as no request, and one too large is
// reported only when endOfFrame opens it.
void Engine::loadScene(int index) { pendingLoad_ = index; }

void Engine::keepAcrossLoads(SceneObject& o) { pendingKeep_.emplace_back(o.root()); }

namespace {
enum Slot { FrameSlot, AfterSlot, PhysicsSlot, FirstFrameSlot };

void enlist(std::vector<Component*>& list, Component& c, uint32_t& slot) {
    slot = uint32_t(list.size());
    list.push_back(&c);
}

void delist(std::vector<Component*>& list, const Component& c, uint32_t slot) {
    // The identity check keeps an outdated slot from blanking another component's entry.
    if (slot < list.size() && list[slot] == &c) list[slot] = nullptr;
}
}  // namespace

void Engine::registerComponent(Component& c) {
    if (c.ticks_ & Component::TickFrame) enlist(frameList_, c, c.slots_[FrameSlot]);
    if (c.ticks_ & Component::TickAfterFrame) enlist(afterList_, c, c.slots_[AfterSlot]);
    if (c.ticks_ & Component::TickPhysics) enlist(physicsList_, c, c.slots_[PhysicsSlot]);
}

void Engine::unregisterComponent(Component& c) {
    if (c.ticks_ & Component::TickFrame) delist(frameList_, c, c.slots_[FrameSlot]);
    if (c.ticks_ & Component::TickAfterFrame) delist(afterList_, c, c.slots_[AfterSlot]);
    if (c.ticks_ & Component::TickPhysics) delist(physicsList_, c, c.slots_[PhysicsSlot]);
    if (c.firstFrameQueued_) delist(firstFrameList_, c, c.slots_[FirstFrameSlot]);
    listsDirty_ = true;
}

void Engine::queueFirstFrame(Component& c) {
    if (c.firstFrameQueued_ || c.firstFrameDone_) return;
    c.firstFrameQueued_ = true;
    enlist(firstFrameList_, c, c.slots_[FirstFrameSlot]);
}

void Engine::runFirstFrames() {
    // The size is read anew on each turn, so components queued by a first-frame hook get theirs in
    // this same pass.
    for (size_t i = 0; i < firstFrameList_.size(); ++i) {
        Component* c = firstFrameList_[i];
        if (c && !c->firstFrameDone_ && !c->live_) {
            // Deactivated before its first frame: a reactivation later in this pass (by
            // another component's first frame) must be able to queue it again.
            c->firstFrameQueued_ = false;
            firstFrameList_[i] = nullptr;
            continue;
        }
        if (!c || c->firstFrameDone_ || c->object_->dying_) continue;
        c->firstFrameDone_ = true;
        c->onFirstFrame();
    }
    // Components deactivated before their first frame queue again on their next activation.
    for (Component* c : firstFrameList_)
        if (c) c->firstFrameQueued_ = false;
    firstFrameList_.clear();
}

void Engine::runTicks(std::vector<Component*>& list, void (Component::*hook)()) {
    // The size is fixed up front: components added by a hook wait for the next run of this list.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (c && c->live_ && c->firstFrameDone_ && !c->object_->dying_) (c->*hook)();
    }
}

void Engine::step(float unscaledSeconds) {
    time.beginFrame(unscaledSeconds);
    pointer.beginFrame();
    if (services.ads) services.ads->update(unscaledSeconds);
    if (services.social) services.social->update(unscaledSeconds);
    forEachScene([](Scene& s) { s.inputUpdate(); });
    runFirstFrames();

    physicsAccumulator_ += time.frameTime();
    float step = time.physicsStep;
    // Drops time that can't be caught up. With a step of 0.02 and a limit of 0.25, an accumulated
    // 0.5 is cut to 0.25, which runs 12 steps and leaves 0.01.
    if (physicsAccumulator_ > maxPhysicsCatchUp + step) physicsAccumulator_ = maxPhysicsCatchUp;
    // The small tolerance lets a sum that rounding left just short of a step still count as one. A
    // step of zero ends the loop, which would otherwise never finish.
    while (step > 0 && physicsAccumulator_ + 1e-7 >= step) {
        physicsAccumulator_ -= step;
        time.inPhysicsStep = true;
        runTicks(physicsList_, &Component::onPhysicsStep);
        forEachScene([&](Scene& s) { s.physicsStep(step); });
        time.inPhysicsStep = false;
        step = time.physicsStep;  // slow motion may change it from a hook
    }

    // Physics hooks may have activated components. Without this second pass runTicks would skip
    // them until the next frame.
    runFirstFrames();
    runTicks(frameList_, &Component::onFrame);
    forEachScene([&](Scene& s) { s.frameUpdate(time.frameTime()); });
    routines_.resumeDue();
    runTicks(afterList_, &Component::afterFrame);
    endOfFrame();
}

void Engine::endOfFrame() {
    forEachScene([](Scene& s) { s.flushDestroys(); });
    // Kept objects must leave the active scene before a pending load clears it.
    for (auto& ref : pendingKeep_)
        if (SceneObject* o = ref.get(); o && active_ && &o->scene() == active_.get())
            active_->transfer(*o, *persistent_);
    pendingKeep_.clear();
    if (pendingLoad_ >= 0) {
        int index = pendingLoad_;
        // Reset before opening, so a loadScene call made while the new scene is built stays
        // pending for the next frame's end.
        pendingLoad_ = -1;
        openScene(index);
    }
    if (listsDirty_) {
        const std::pair<std::vector<Component*>*, int> lists[] = {
            {&frameList_, FrameSlot}, {&afterList_, AfterSlot}, {&physicsList_, PhysicsSlot}};
        for (auto [list, slot] : lists) {
            list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
            // Slots must follow the moved entries: in A, null, B the last goes from slot 2 to 1.
            // With the old slot, delist would miss it and leave a dangling pointer.
            for (size_t i = 0; i < list->size(); ++i) (*list)[i]->slots_[slot] = uint32_t(i);
        }
        listsDirty_ = false;
    }
}

}  // namespace kr
