#pragma once
// The engine: scenes by build index, time, input, routines, and the frame order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/services.h"
#include "engine/input/pointer.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"

namespace kr {

using SceneBuilder = std::function<void(Scene&)>;

class Engine {
  public:
    explicit Engine(Services services = {});
    ~Engine();
    Engine(const Engine&) = delete;

    Time time;
    Pointer pointer;
    Services services;
    // Logical screen size in pixels (portrait); the platform keeps it in step with the window.
    Vec2 screenSize{540, 960};
    // Master volume of all audio, 0..1; the listener's switch.
    float masterVolume = 1.f;
    // False while no frame of this run is drawn (a headless run of the built-in player): what
    // only places drawn things, as a gun held in a hand, may then be left where it is.
    bool drawsFrames = true;

    // Scenes by build index, in the order added.
    int addScene(std::string name, SceneBuilder builder);
    int sceneCount() const { return int(builders_.size()); }
    // Loads at once; for start-up and tests. During a frame use loadScene.
    void openScene(int index);
    // Deferred to the end of the current frame.
    void loadScene(int index);
    void reloadActiveScene() { loadScene(activeIndex_); }
    Scene& activeScene() { return *active_; }
    bool hasActiveScene() const { return bool(active_); }
    int activeSceneIndex() const { return activeIndex_; }
    int loadsDone() const { return loads_; }
    // The object (a root) outlives later scene loads; it moves at the end of this frame.
    void keepAcrossLoads(SceneObject& o);
    Scene& persistentScene() { return *persistent_; }

    // One frame of the main loop with `unscaledSeconds` of real time.
    void step(float unscaledSeconds);
    RoutineScheduler& routines() { return routines_; }
    // Catch-up limit for physics steps in one frame, in scaled seconds.
    float maxPhysicsCatchUp = 0.25f;

    // Engine side: hook lists for opt-in ticking.
    void registerComponent(Component& c);
    void unregisterComponent(Component& c);
    void queueFirstFrame(Component& c);

  private:
    void runFirstFrames();
    void runTicks(std::vector<Component*>& list, void (Component::*hook)());
    void endOfFrame();
    template <class F>
    void forEachScene(F&& f) {
        if (active_) f(*active_);
        f(*persistent_);
    }

    std::vector<std::pair<std::string, SceneBuilder>> builders_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    int activeIndex_ = -1;
    int pendingLoad_ = -1;
    int loads_ = 0;
    std::vector<ObjectRef> pendingKeep_;
    RoutineScheduler routines_;
    std::vector<Component*> frameList_, afterList_, physicsList_, firstFrameList_;
    bool listsDirty_ = false;
    double physicsAccumulator_ = 0;
};

}  // namespace kr
