/*
 * Keeps the scene's objects from creation to destruction. While a build is open, new objects wait
 * in a list, and closing the outermost build reconciles their components. destroy() only queues,
 * and flushDestroys() runs the last hooks and frees the memory. Removal fills the gap in objects_
 * with the last object, so an object's index_ must follow its slot. Component lookups are cached
 * per type and hold until structure_ moves on.
 */
#include "engine/scene/scene.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/scene/engine.h"

namespace kr {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
    clear();
    // Systems go after the objects whose components still talk to them while being destroyed.
    while (!systems_.empty()) systems_.pop_back();
}

SceneObject& Scene::createObject(std::string name, SceneObject* parent) {
    auto obj = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
    SceneObject& o = *obj;
    o.index_ = objects_.size();
    objects_.push_back(std::move(obj));
    if (building_ > 0) {
        o.pendingBuild_ = true;
        pendingBuild_.push_back(&o);
    }
    if (parent) {
        o.parent_ = parent;
        o.chainStamp_ = parent->chainStamp_;
        parent->children_.push_back(&o);
        o.activeInHierarchy_ = parent->activeInHierarchy_;
    }
    return o;
}

void Scene::endBuild() {
    if (--building_ > 0) return;
    // Weak handles, because reconciling one object may lead to the end of another; the pending
    // list is emptied first so that builds opened meanwhile collect their own.
    std::vector<ObjectRef> built;
    built.reserve(pendingBuild_.size());
    for (auto* o : pendingBuild_) {
        o->pendingBuild_ = false;
        built.emplace_back(o);
    }
    pendingBuild_.clear();
    for (auto& ref : built) {
        SceneObject* o = ref.get();
        if (!o || o->dying_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) o->components_[i]->reconcile();
    }
}

SceneObject& Scene::spawn(const Template& t, SceneObject* parent) {
    beginBuild();
    SceneObject& o = t.build(*this);
    o.name = t.name + " (copy)";
    if (parent) o.setParent(parent, false);
    endBuild();
    return o;
}

SceneObject& Scene::spawn(const Template& t, Vec3 position, Quat rotation, SceneObject* parent) {
    beginBuild();
    SceneObject& o = t.build(*this);
    o.name = t.name + " (copy)";
    if (parent) o.setParent(parent, false);
    // Comes after setParent(), so that joining the parent cannot disturb the requested placement.
    o.setPositionAndRotation(position, rotation);
    endBuild();
    return o;
}

// Marks the whole subtree at once, so find(), roots() and findComponents() skip it from now on,
// but queues only the top, as finishDestroy() walks down itself. A child queued before its parent
// has already left the parent's list when the parent's turn comes.
void Scene::destroy(SceneObject& o) {
    if (o.dying_) return;
    std::vector<SceneObject*> stack;
    stack.push_back(&o);
    while (!stack.empty()) {
        SceneObject* cur = stack.back();
        stack.pop_back();
        cur->dying_ = true;
        for (auto* ch : cur->children_) stack.push_back(ch);
    }
    pendingDestroy_.emplace_back(&o);
}

// A component can be queued twice; after the first removal the second Ref yields null and is
// passed over.
void Scene::destroy(Component& c) {
    if (c.destroyed_) return;
    pendingComponentDestroy_.emplace_back(&c);
}

void Scene::flushDestroys() {
    // Hooks may ask for more destroys, so this repeats until both queues stay empty, working on
    // moved-out lists that the hooks cannot grow.
    while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        auto comps = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c || c->destroyed_) continue;
            SceneObject& o = c->object();
            retire(*c);
            auto& list = o.components_;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [c](const auto& p) { return p.get() == c; }),
                       list.end());
            structureChanged();
        }
        auto objs = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& ref : objs)
            if (SceneObject* o = ref.get()) finishDestroy(*o);
    }
}

// The last hooks of a component: its routines end, then onDeactivate if live, then onDestroy.
void Scene::retire(Component& c) {
    engine_.routines().stopOwner(&c);
    if (c.live_) {
        c.live_ = false;
        c.onDeactivate();
    }
    c.onDestroy();
    c.destroyed_ = true;
    engine_.unregisterComponent(c);
}

// Children go first: for A holding B holding C, the hooks run in the order C, B, A. The child list
// is copied because each child erases itself from it.
void Scene::finishDestroy(SceneObject& o) {
    std::vector<SceneObject*> kids = o.children_;
    for (auto* ch : kids) finishDestroy(*ch);
    // By index: a destroy hook may still add a component to this object.
    for (size_t i = 0; i < o.components_.size(); ++i)
        if (!o.components_[i]->destroyed_) retire(*o.components_[i]);
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
        o.parent_ = nullptr;
        o.forgetWorld();
    }
    removeObject(o);
}

// With five objects, removing index 1 moves the last one from 4 to 1 and updates its index_. The
// removed object is held in a local until the return, so its destructor finds the list already in
// order.
void Scene::removeObject(SceneObject& o) {
    size_t i = o.index_;
    if (i >= objects_.size() || objects_[i].get() != &o) return;
    structureChanged();
    std::unique_ptr<SceneObject> gone = std::move(objects_[i]);
    if (i + 1 != objects_.size()) {
        objects_[i] = std::move(objects_.back());
        objects_[i]->index_ = i;
    }
    objects_.pop_back();
}

// The list includes dying and inactive components; findComponents() filters them at each call,
// since destroy() marks objects without touching structure_.
const Scene::TypeMatches& Scene::matches(std::type_index type, void* (*cast)(Component*)) const {
    TypeMatches& m = matches_[type];
    if (m.structure == structure_) return m;
    m.found.clear();
    // A scene holds a few dozen types among thousands of components: a small table in front of
    // the map answers most of them without hashing.
    struct Seen {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
    };
    Seen seen[64];
    // Every component with its type, walked once per change of the structure for all the types
    // asked after it, instead of each type reading every object and component again.
    if (everyAt_ != structure_) {
        every_.clear();
        for (auto& o : objects_)
            for (auto& c : o->components_) {
                Component* comp = c.get();
                every_.push_back({comp, &typeid(*comp)});
            }
        everyAt_ = structure_;
    }
    for (const Typed& e : every_) {
        Component* comp = e.component;
        // A type at address 0x1230 lands in slot 35. Two types sharing a slot overwrite each
        // other, which costs only a map lookup.
        Seen& slot = seen[(reinterpret_cast<uintptr_t>(e.type) >> 4) & 63];
        if (slot.type != e.type) {
            // The cast runs once per most-derived type, and its byte offset serves all later
            // components of that type. A match at 0x1018 in a component at 0x1000 gives 24, so a
            // component at 0x2000 matches at 0x2018.
            auto [it, fresh] = m.offsets.try_emplace(e.type, kNoMatch);
            if (fresh)
                if (void* t = cast(comp))
                    it->second = static_cast<char*>(t) - reinterpret_cast<char*>(comp);
            slot = {e.type, it->second};
        }
        if (slot.offset != kNoMatch)
            m.found.push_back({comp, reinterpret_cast<char*>(comp) + slot.offset});
    }
    m.structure = structure_;
    return m;
}

std::vector<SceneObject*> Scene::roots() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (!o->parent_ && !o->dying_) out.push_back(o.get());
    return out;
}

// Among equal names the first in objects_ wins, which need not be the oldest, as removals move the
// last object forward.
SceneObject* Scene::find(const std::string& name) const {
    for (auto& o : objects_)
        if (o->name == name && o->activeInHierarchy_ && !o->dying_) return o.get();
    return nullptr;
}

void Scene::inputUpdate() {
    // By index, as an update may create another system and reallocate the list; the new one is
    // still called in this round.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->inputUpdate();
}

void Scene::physicsStep(float seconds) {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->physicsStep(seconds);
}

void Scene::frameUpdate(float seconds) {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->frameUpdate(seconds);
}

void Scene::transfer(SceneObject& root, Scene& dest) {
    if (root.parent_ || &dest == this) return;
    structureChanged();
    dest.structureChanged();
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* cur = stack.back();
        stack.pop_back();
        for (auto* ch : cur->children_) stack.push_back(ch);
        // Read on each turn, since an earlier removal may have moved this object to another slot.
        size_t i = cur->index_;
        std::unique_ptr<SceneObject> owned = std::move(objects_[i]);
        if (i + 1 != objects_.size()) {
            objects_[i] = std::move(objects_.back());
            objects_[i]->index_ = i;
        }
        objects_.pop_back();
        owned->scene_ = &dest;
        // Stamps count placements per scene: renumbered here so a move in the new scene
        // always gives a newer stamp than any the object carried in.
        owned->placement_ = dest.nextPlacementStamp();
        owned->chainStamp_ = owned->placement_;  // parents come first, with older stamps
        if (owned->placementWatchers_) dest.noteWatchedMove(*owned);
        owned->forgetWorld();
        owned->index_ = dest.objects_.size();
        dest.objects_.push_back(std::move(owned));
    }
}

// Hands over the list and discards what out held. Past 65536 entries only the first ones are kept,
// and false tells the caller that they are not the full set.
bool Scene::takeWatchedMoves(std::vector<SceneObject*>& out) {
    out.swap(watchedMoves_);
    watchedMoves_.clear();
    const bool complete = !watchedOverflow_;
    watchedOverflow_ = false;
    return complete;
}

void Scene::clear() {
    for (auto* r : roots()) destroy(*r);
    flushDestroys();
    // Objects created by destroy hooks of the last pass.
    for (int pass = 0; pass < 8 && !objects_.empty(); ++pass) {
        // The pass limit keeps hooks that create objects every time from holding the loop forever.
        for (auto* r : roots()) destroy(*r);
        flushDestroys();
    }
}

}  // namespace kr
