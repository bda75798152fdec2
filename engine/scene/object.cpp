/*
 * Keeps an object's place in the hierarchy, its active state and its placement. Changes of
 * activity run down from parent to child, reconciling each object's components on the way. Only
 * the local placement is stored as truth; world values are derived through the parents and kept
 * until a new stamp arrives. Each placement setter therefore stamps the whole subtree, which makes
 * the kept values below it stale without visiting them again.
 */
#include "engine/scene/object.h"

#include <algorithm>

#include "engine/scene/engine.h"
#include "engine/scene/scene.h"

namespace kr {

SceneObject::SceneObject(Scene& scene, std::string n) : name(std::move(n)), scene_(&scene) {}

SceneObject::~SceneObject() { token_->alive = false; }

void SceneObject::destroy() { scene_->destroy(*this); }

void SceneObject::attach(std::unique_ptr<Component> c, uint8_t ticks) {
    Component& comp = *c;
    comp.object_ = this;
    comp.ticks_ = ticks;
    components_.push_back(std::move(c));
    scene_->structureChanged();
    // Needs ticks_ from above, as it decides which hook lists the component joins.
    scene_->engine().registerComponent(comp);
    if (!pendingBuild_) comp.reconcile();
}

void SceneObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    refreshHierarchy();
}

void SceneObject::refreshHierarchy() {
    bool should = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
    bool changed = should != activeInHierarchy_;
    activeInHierarchy_ = should;
    if (pendingBuild_) {
        // During a build only the flags are brought up to date; no hook runs.
        for (auto* ch : children_) ch->refreshHierarchy();
        return;
    }
    if (changed && !should)
        for (auto& c : components_) scene_->engine().routines().stopOwner(c.get());
    // Hooks may add components or children; walk by index over what exists now.
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->reconcile();
    // Copied because hooks may reparent children while this runs; the parent check below skips
    // those that have moved away.
    std::vector<SceneObject*> kids = children_;
    for (auto* ch : kids)
        if (ch->parent_ == this) ch->refreshHierarchy();
}

void SceneObject::setParent(SceneObject* p, bool keepWorld) {
    // Refusing itself and its own descendants keeps the hierarchy free of cycles, on which root
    // and stampSubtree would never end.
    if (p == parent_ || p == this || (p && p->isChildOf(this))) return;
    // World values are read before the link changes, since they are derived through the old
    // parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = p;
    if (p) p->children_.push_back(this);
    if (keepWorld) {
        Vec3 ps = p ? p->lossyScale() : Vec3::one();
        auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-6f ? a / b : a; };
        // A world scale of 2 under a parent scale of 4 gives a local 0.5. Under a parent scale
        // near zero the world scale is taken over undivided. The write itself sets no stamp; the
        // placement call below does.
        localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
        setPositionAndRotation(wp, wr);
    } else {
        markPlacement();
    }
    refreshHierarchy();
}

SceneObject* SceneObject::find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (auto* ch : children_) {
        if (ch->name != head || ch->dying_) continue;
        if (slash == std::string::npos) return ch;
        // A failed branch does not end the search: for "a/b", a second child named a is tried when
        // the first has no b.
        if (auto* found = ch->find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

SceneObject* SceneObject::root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

bool SceneObject::isChildOf(const SceneObject* ancestor) const {
    for (const SceneObject* o = parent_; o; o = o->parent_)
        if (o == ancestor) return true;
    return false;
}

void SceneObject::markPlacement() {
    // Takes a fresh stamp from the scene, so it differs from the one the kept world parts were
    // computed under.
    placement_ = scene_->nextPlacementStamp();
    stampSubtree(placement_);
}

void SceneObject::stampSubtree(uint64_t stamp) {
    chainStamp_ = stamp;
    if (placementWatchers_) scene_->noteWatchedMove(*this);
    for (auto* ch : children_) ch->stampSubtree(stamp);
}

void SceneObject::setLocalPosition(Vec3 p) {
    localPos_ = p;
    markPlacement();
}
void SceneObject::setLocalRotation(Quat q) {
    localRot_ = normalize(q);
    markPlacement();
}
void SceneObject::setLocalScale(Vec3 s) {
    localScale_ = s;
    markPlacement();
}

// One stamp covers all four parts. With matrix (1) and rotation (4) kept, worldParts_ is 5; a new
// stamp resets it to 0, and each part is computed again when next asked for.
bool SceneObject::worldHas(WorldPart part) const {
    const uint64_t stamp = placementStamp();
    if (stamp != worldStamp_) {
        worldStamp_ = stamp;
        worldParts_ = 0;
    }
    if (worldParts_ & part) return true;
    worldParts_ |= part;  // the caller fills it in now
    return false;
}

const Mat4& SceneObject::worldMatrix() const {
    if (!worldHas(WorldMatrix)) {
        Mat4 m = Mat4::trs(localPos_, localRot_, localScale_);
        worldMatrix_ = parent_ ? parent_->worldMatrix() * m : m;
    }
    return worldMatrix_;
}

const Mat4& SceneObject::worldInverse() const {
    if (!worldHas(WorldInverse)) worldInverse_ = worldMatrix().inverse();
    return worldInverse_;
}

Mat4 SceneObject::localToWorldMatrix() const { return worldMatrix(); }

Vec3 SceneObject::position() const {
    // Needs only the parent's matrix, so reading a position does not build this object's own.
    return parent_ ? parent_->worldMatrix().transformPoint(localPos_) : localPos_;
}

Quat SceneObject::rotation() const {
    if (!parent_) return localRot_;
    if (!worldHas(WorldRotation)) worldRotation_ = normalize(parent_->rotation() * localRot_);
    return worldRotation_;
}

Vec3 SceneObject::lossyScale() const {
    if (!parent_) return localScale_;
    // Multiplies scales along the chain without regard to rotation, so under a rotated, unevenly
    // scaled parent it only approximates the matrix.
    if (!worldHas(WorldScale)) worldScale_ = kr::scale(parent_->lossyScale(), localScale_);
    return worldScale_;
}

void SceneObject::setPosition(Vec3 p) { setLocalPosition(parent_ ? parent_->worldToLocal(p) : p); }

void SceneObject::setRotation(Quat q) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    setLocalRotation(parent_ ? inverse(parent_->rotation()) * q : q);
}

void SceneObject::setPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
}

Vec3 SceneObject::worldToLocal(Vec3 p) const { return worldInverse().transformPoint(p); }

Vec3 SceneObject::localToWorld(Vec3 p) const { return worldMatrix().transformPoint(p); }

// Multiplying on the right turns about the object's own axes; on the left it would turn about the
// parent's.
void SceneObject::rotate(Vec3 e) { setLocalRotation(localRot_ * fromEuler(e)); }

}  // namespace kr
