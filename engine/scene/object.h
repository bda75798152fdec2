#pragma once
// A scene object: name, tag, layer, active flags, place in the hierarchy, placement, components.
#include <memory>
#include <string>
#include <vector>

#include "core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace kr {

class Scene;

class SceneObject {
  public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();

    std::string name;
    std::string tag;
    int layer = 0;

    Scene& scene() const { return *scene_; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }
    ObjectRef ref() { return ObjectRef(this); }

    // Active flags: an object is live only when it and all its parents are active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    // Marked for destruction at the end of this step; gets no further hooks.
    bool dying() const { return dying_; }
    void destroy();

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    int childCount() const { return int(children_.size()); }
    SceneObject* child(int i) const {
        return i >= 0 && i < childCount() ? children_[size_t(i)] : nullptr;
    }
    // keepWorld keeps the world placement; otherwise the local placement is kept.
    void setParent(SceneObject* parent, bool keepWorld = true);
    // Direct child by name, or a path "a/b/c".
    SceneObject* find(const std::string& path) const;
    SceneObject* root();
    bool isChildOf(const SceneObject* ancestor) const;

    // Placement.
    Vec3 localPosition() const { return localPos_; }
    Quat localRotation() const { return localRot_; }
    Vec3 localScale() const { return localScale_; }
    void setLocalPosition(Vec3 p);
    void setLocalRotation(Quat q);
    void setLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return toEuler(localRot_); }
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(fromEuler(e)); }
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setPositionAndRotation(Vec3 p, Quat q);
    Vec3 eulerAngles() const { return toEuler(rotation()); }
    void setEulerAngles(Vec3 e) { setRotation(fromEuler(e)); }
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    void setForward(Vec3 f) { setRotation(lookRotation(f)); }
    Mat4 localToWorldMatrix() const;
    Vec3 worldToLocal(Vec3 worldPoint) const;
    Vec3 localToWorld(Vec3 localPoint) const;
    Vec3 worldToLocalDirection(Vec3 dir) const { return inverse(rotation()) * dir; }
    Vec3 localToWorldDirection(Vec3 dir) const { return rotation() * dir; }
    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
    void rotate(Vec3 eulerDegrees);  // about the object's own axes
    // Changes whenever this object's placement or any parent's is set; systems compare it
    // with Scene::placementCounter() taken after their own writes to see moves by code.
    uint64_t placementStamp() const { return chainStamp_; }
    // A system that follows this object's placement watches it: every set, its own or a
    // parent's, puts the object on the scene's list of watched moves (Scene::takeWatchedMoves).
    void watchPlacement(bool on) { placementWatchers_ += on ? 1 : -1; }

    // Components.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c), ticksOf<T>());
        return ref;
    }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collect(out, includeInactive);
        return out;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  private:
    friend class Scene;
    friend class Component;
    friend class Engine;
    SceneObject(Scene& scene, std::string name);
    void attach(std::unique_ptr<Component> c, uint8_t ticks);
    void refreshHierarchy();
    void markPlacement();
    void stampSubtree(uint64_t stamp);
    // The world placement is read far more often than it is set: each part is kept until the
    // placement stamp (this object's or a parent's) changes, computed as it always was.
    enum WorldPart : uint8_t {
        WorldMatrix = 1,
        WorldInverse = 2,
        WorldRotation = 4,
        WorldScale = 8
    };
    bool worldHas(WorldPart part) const;
    const Mat4& worldMatrix() const;
    const Mat4& worldInverse() const;
    void forgetWorld() const { worldParts_ = 0; }
    template <class T>
    void collect(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto* ch : children_) ch->collect(out, includeInactive);
    }

    Scene* scene_;
    std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
    SceneObject* parent_ = nullptr;
    uint64_t placement_ = 0;
    // The newest placement stamp on this object's chain. Stamps only grow, so a placement set
    // gives its stamp to the whole subtree: read far more often than set, it needs no walk.
    uint64_t chainStamp_ = 0;
    int placementWatchers_ = 0;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Vec3 localPos_;
    Quat localRot_;
    Vec3 localScale_ = Vec3::one();
    mutable uint64_t worldStamp_ = 0;  // the placement stamp the kept parts belong to
    mutable Mat4 worldMatrix_, worldInverse_;
    mutable Quat worldRotation_;
    mutable Vec3 worldScale_;
    mutable uint8_t worldParts_ = 0;
    size_t index_ = 0;  // slot in the scene's object list
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool dying_ = false;
    bool pendingBuild_ = false;  // hooks wait until the template or scene is built
};

// A component of an object, looked up once for code that asks every frame: an object's first
// live match stays its first until it is destroyed (components come after those there).
template <class T>
class CachedComponent {
  public:
    T* get(const SceneObject& o) {
        T* c = ref_.get();
        if (!c || c->destroyed() || &c->object() != &o) {
            c = o.getComponent<T>();
            ref_ = c;
        }
        return c;
    }

  private:
    Ref<T> ref_;
};

}  // namespace kr
