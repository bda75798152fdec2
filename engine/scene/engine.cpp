#include "engine/scene/engine.h"

#include <algorithm>
#include <cstdio>

namespace kr {

Engine::Engine(Services s)
    : services(s), persistent_(std::make_unique<Scene>(*this, "kept", -1)), routines_(time) {}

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
    active_ = std::make_unique<Scene>(*this, builders_[size_t(index)].first, index);
    activeIndex_ = index;
    ++loads_;
    active_->beginBuild();
    builders_[size_t(index)].second(*active_);
    active_->endBuild();
}

void Engine::loadScene(int index) { pendingLoad_ = index; }

void Engine::keepAcrossLoads(SceneObject& o) { pendingKeep_.emplace_back(o.root()); }

void Engine::registerComponent(Component& c) {
    if (c.ticks_ & Component::TickFrame) frameList_.push_back(&c);
    if (c.ticks_ & Component::TickAfterFrame) afterList_.push_back(&c);
    if (c.ticks_ & Component::TickPhysics) physicsList_.push_back(&c);
}

void Engine::unregisterComponent(Component& c) {
    auto drop = [&](std::vector<Component*>& list) {
        auto it = std::find(list.begin(), list.end(), &c);
        if (it != list.end()) *it = nullptr;
    };
    if (c.ticks_ & Component::TickFrame) drop(frameList_);
    if (c.ticks_ & Component::TickAfterFrame) drop(afterList_);
    if (c.ticks_ & Component::TickPhysics) drop(physicsList_);
    if (c.firstFrameQueued_) drop(firstFrameList_);
    listsDirty_ = true;
}

void Engine::queueFirstFrame(Component& c) {
    if (c.firstFrameQueued_ || c.firstFrameDone_) return;
    c.firstFrameQueued_ = true;
    firstFrameList_.push_back(&c);
}

void Engine::runFirstFrames() {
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
    for (Component*& c : firstFrameList_) {
        if (c && !c->firstFrameDone_) c->firstFrameQueued_ = false;
        c = nullptr;
    }
    firstFrameList_.clear();
}

void Engine::runTicks(std::vector<Component*>& list, void (Component::*hook)()) {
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
    if (physicsAccumulator_ > maxPhysicsCatchUp + step) physicsAccumulator_ = maxPhysicsCatchUp;
    while (step > 0 && physicsAccumulator_ + 1e-7 >= step) {
        physicsAccumulator_ -= step;
        time.inPhysicsStep = true;
        runTicks(physicsList_, &Component::onPhysicsStep);
        forEachScene([&](Scene& s) { s.physicsStep(step); });
        time.inPhysicsStep = false;
        step = time.physicsStep;  // slow motion may change it from a hook
    }

    runFirstFrames();
    runTicks(frameList_, &Component::onFrame);
    forEachScene([&](Scene& s) { s.frameUpdate(time.frameTime()); });
    routines_.resumeDue();
    runTicks(afterList_, &Component::afterFrame);
    endOfFrame();
}

void Engine::endOfFrame() {
    forEachScene([](Scene& s) { s.flushDestroys(); });
    for (auto& ref : pendingKeep_)
        if (SceneObject* o = ref.get(); o && active_ && &o->scene() == active_.get())
            active_->transfer(*o, *persistent_);
    pendingKeep_.clear();
    if (pendingLoad_ >= 0) {
        int index = pendingLoad_;
        pendingLoad_ = -1;
        openScene(index);
    }
    if (listsDirty_) {
        for (auto* list : {&frameList_, &afterList_, &physicsList_})
            list->erase(std::remove(list->begin(), list->end(), nullptr), list->end());
        listsDirty_ = false;
    }
}

}  // namespace kr
