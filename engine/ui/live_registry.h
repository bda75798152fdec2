#pragma once
// A scene system that lists the live components of one kind (UI widgets, audio sources), so
// the frame does not search every object for them.
#include <algorithm>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene.h"
#include "engine/scene/system.h"

namespace kr {

// Self is the concrete system (CRTP), T the listed component type. A component adds itself
// once, in onCreate, and stays listed until destroyed; entries whose object moved to the kept
// scene are handed to that scene's system when the list is read, or when this scene goes
// away in the same frame as the move.
template <class Self, class T>
class LiveRegistry : public SceneSystem {
  public:
    // The kept scene's system is made along with the first one of any scene, as it is the
    // one that serves both scenes.
    explicit LiveRegistry(Scene& scene) : SceneSystem(scene) {
        Scene& kept = scene.engine().persistentScene();
        if (&kept != &scene) kept.template system<Self>();
    }
    bool servesBothScenes() const { return &scene() == &scene().engine().persistentScene(); }
    ~LiveRegistry() override {
        for (auto& r : items_)
            if (T* t = r.get(); t && &t->scene() != &scene())
                t->scene().template system<Self>().add(*t);
    }

    void add(T& t) {
        for (auto& r : items_)
            if (r.get() == &t) return;
        items_.emplace_back(&t);
    }

    // The live entries of this scene, in the order they were added.
    const std::vector<T*>& live() {
        prune();
        current_.clear();
        for (auto& r : items_)
            if (T* t = r.get(); t->live()) current_.push_back(t);
        return current_;
    }
    // Existing entries of this scene, live or not.
    size_t listed() {
        prune();
        return items_.size();
    }

    // The live entries of the active scene, then of the kept scene.
    static std::vector<T*> liveIn(Engine& engine) {
        std::vector<T*> out;
        auto gather = [&](Scene& s) {
            if (auto* sys = s.template findSystem<Self>()) {
                const auto& l = sys->live();
                out.insert(out.end(), l.begin(), l.end());
            }
        };
        if (engine.hasActiveScene()) gather(engine.activeScene());
        gather(engine.persistentScene());
        return out;
    }

  private:
    void prune() {
        size_t keep = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            T* t = items_[i].get();
            if (!t || t->destroyed()) continue;
            if (&t->scene() != &scene()) {
                t->scene().template system<Self>().add(*t);
                continue;
            }
            if (keep != i) items_[keep] = std::move(items_[i]);
            ++keep;
        }
        items_.resize(keep);
    }

    std::vector<Ref<T>> items_;
    std::vector<T*> current_;
};

}  // namespace kr
