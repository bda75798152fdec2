#pragma once
// Base of every component: owner, enabled flag, hooks the engine calls, timed routines.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/contact.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"

namespace kr {

class Collider;
class Engine;
class Scene;
class SceneObject;
struct Time;

class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    SceneObject& object() const { return *object_; }
    Scene& scene() const;
    Engine& engine() const;
    Time& time() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled on an object active in the hierarchy, and not destroyed.
    bool live() const { return live_; }
    bool destroyed() const { return destroyed_; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

    // Once, when the object is first active in the hierarchy (enabled or not).
    virtual void onCreate() {}
    virtual void onActivate() {}
    virtual void onDeactivate() {}
    // Once, before the first onFrame or onPhysicsStep; all siblings exist by then.
    virtual void onFirstFrame() {}
    virtual void onFrame() {}
    virtual void afterFrame() {}
    virtual void onPhysicsStep() {}
    // Contacts and triggers reach every component of an active object, enabled or not.
    virtual void onContactBegin(const Contact&) {}
    virtual void onContactStay(const Contact&) {}
    virtual void onContactEnd(const Contact&) {}
    virtual void onTriggerBegin(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerEnd(Collider&) {}
    // An animation event of the object's animator: the function name and its text.
    virtual void onAnimationEvent(const std::string& /*function*/, const std::string& /*text*/) {}
    virtual void onDestroy() {}

    // Routines belong to the object's active life: deactivating the object ends them.
    RoutineHandle startRoutine(Routine r);
    void stopRoutine(const RoutineHandle& h);
    // Calls f once after `seconds` of game time, unless the routine is stopped first.
    RoutineHandle invoke(std::function<void()> f, float seconds);

    enum Tick : uint8_t { TickFrame = 1, TickAfterFrame = 2, TickPhysics = 4 };

  private:
    friend class SceneObject;
    friend class Scene;
    friend class Engine;
    friend class RoutineScheduler;
    void reconcile();

    SceneObject* object_ = nullptr;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    uint8_t ticks_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;
    bool firstFrameDone_ = false;
    bool firstFrameQueued_ = false;
    bool destroyed_ = false;
    // Where this component sits in the engine's hook lists, so leaving them is O(1).
    uint32_t slots_[4] = {0, 0, 0, 0};
    // This component's routines, so ending them does not scan every routine of the game.
    std::vector<std::weak_ptr<RoutineState>> routines_;
};

// Which per-frame hooks a component type overrides, so only those are called.
template <class T>
constexpr uint8_t ticksOf() {
    uint8_t t = 0;
    if constexpr (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>)
        t |= Component::TickFrame;
    if constexpr (!std::is_same_v<decltype(&T::afterFrame), void (Component::*)()>)
        t |= Component::TickAfterFrame;
    if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>)
        t |= Component::TickPhysics;
    return t;
}

}  // namespace kr
