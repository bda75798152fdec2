#pragma once
// A scene owns its objects and its systems (physics world, navigation, render tables).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/object.h"
#include "engine/scene/system.h"
#include "engine/scene/template.h"

namespace kr {

class Engine;

class Scene {
  public:
    Scene(Engine& engine, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;

    Engine& engine() const { return engine_; }
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    // An empty active object; under `parent` with an identity local placement.
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    // A copy of a template, named after it with " (copy)"; hooks run once it is built.
    SceneObject& spawn(const Template& t, SceneObject* parent = nullptr);
    SceneObject& spawn(const Template& t, Vec3 position, Quat rotation,
                       SceneObject* parent = nullptr);
    // Object and component hooks wait until the outermost build ends, so a factory can wire
    // its fields before onCreate runs.
    void beginBuild() { ++building_; }
    void endBuild();
    template <class F>
    void build(F&& f) {
        beginBuild();
        f();
        endBuild();
    }

    // Deferred to the end of the current step.
    void destroy(SceneObject& o);
    void destroy(Component& c);
    // Runs the deferred destroys now; the engine calls it at the end of each step.
    void flushDestroys();

    SceneObject* mainCamera() const { return mainCamera_.get(); }
    void setMainCamera(SceneObject* camera) { mainCamera_ = camera; }
    template <class T>
    T* mainCameraComponent() const {
        auto* cam = mainCamera();
        return cam ? cam->getComponent<T>() : nullptr;
    }

    std::vector<SceneObject*> roots() const;
    size_t objectCount() const { return objects_.size(); }
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
    // First active object with this exact name.
    SceneObject* find(const std::string& name) const;
    // In object order, then component order. The matches of a type are kept until a component
    // or an object comes or goes, so a per-frame lookup does not cast every component again.
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        const TypeMatches& m = matches(std::type_index(typeid(T)),
                                       [](Component* c) -> void* { return dynamic_cast<T*>(c); });
        std::vector<T*> out;
        out.reserve(m.found.size());
        for (const Match& f : m.found) {
            const SceneObject& o = f.component->object();
            if (f.component->destroyed_ || o.dying_ || (!includeInactive && !o.activeInHierarchy_))
                continue;
            out.push_back(static_cast<T*>(f.cast));
        }
        return out;
    }

    // The scene's system of type S (constructed from the scene on first use).
    template <class S>
    S& system() {
        if (auto* s = findSystem<S>()) return *s;
        auto made = std::make_unique<S>(*this);
        S& ref = *made;
        systems_.push_back({std::type_index(typeid(S)), std::move(made)});
        return ref;
    }
    template <class S>
    S* findSystem() const {
        for (auto& e : systems_)
            if (e.type == std::type_index(typeid(S))) return static_cast<S*>(e.system.get());
        return nullptr;
    }
    void inputUpdate();
    void physicsStep(float seconds);
    void frameUpdate(float seconds);

    // Bumped by every placement set; see SceneObject::placementStamp.
    uint64_t placementCounter() const { return placementCounter_; }
    uint64_t nextPlacementStamp() { return ++placementCounter_; }
    // The watched objects (SceneObject::watchPlacement) whose stamps changed since the last
    // take, with repeats, in no order; the caller may also find objects since destroyed. False
    // when the list grew too long and was dropped: then anything may have moved.
    bool takeWatchedMoves(std::vector<SceneObject*>& out);
    void noteWatchedMove(SceneObject& o) {
        if (watchedMoves_.size() < kMaxWatchedMoves)
            watchedMoves_.push_back(&o);
        else
            watchedOverflow_ = true;
    }

    // Moves a root object and its subtree into `dest` (objects kept across loads). Their
    // components should not belong to this scene's systems.
    void transfer(SceneObject& root, Scene& dest);
    // Destroys every object now, running their hooks; the scene is empty afterwards.
    void clear();

  private:
    friend class SceneObject;
    struct SystemEntry {
        std::type_index type;
        std::unique_ptr<SceneSystem> system;
    };
    struct Match {
        Component* component;
        void* cast;  // the component as the type asked for
    };
    struct TypeMatches {
        uint64_t structure = ~uint64_t(0);
        std::vector<Match> found;
        // The cast's answer for each most-derived type met so far, the same for every
        // component of that type: the offset of the match from the component, or kNoMatch.
        std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    };
    static constexpr std::ptrdiff_t kNoMatch = PTRDIFF_MIN;
    const TypeMatches& matches(std::type_index type, void* (*cast)(Component*)) const;
    // Components or objects came or went: every kept list of matches is stale.
    void structureChanged() { ++structure_; }

    void finishDestroy(SceneObject& o);
    void retire(Component& c);
    void removeObject(SceneObject& o);

    Engine& engine_;
    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> pendingBuild_;
    std::vector<ObjectRef> pendingDestroy_;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    std::vector<SystemEntry> systems_;
    ObjectRef mainCamera_;
    uint64_t placementCounter_ = 0;
    static constexpr size_t kMaxWatchedMoves = 1 << 16;
    std::vector<SceneObject*> watchedMoves_;
    bool watchedOverflow_ = false;
    uint64_t structure_ = 0;
    mutable std::unordered_map<std::type_index, TypeMatches> matches_;
    struct Typed {
        Component* component;
        const std::type_info* type;
    };
    mutable std::vector<Typed> every_;  // every component in object order, for matches()
    mutable uint64_t everyAt_ = ~uint64_t(0);
    int building_ = 0;
};

}  // namespace kr
