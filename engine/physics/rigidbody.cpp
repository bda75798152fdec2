/*
 * Ties a scene object's rigid body settings to the Bullet body that the physics world holds for
 * it. Activation registers the component, and deactivation, destruction and the destructor each
 * take it out if it still has a record. Settings are stored and then announced through changed(),
 * while velocities and forces go straight to the Bullet body and leave a registered kinematic one
 * alone.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>

#include "engine/physics/physics_internal.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace kr {

using namespace physics_detail;

namespace {
// The Bullet body when it moves by dynamics; null for a kinematic or unregistered one.
btRigidBody* dynamicBody(BodyRec* rec) {
    return rec && rec->body && !rec->kinematic ? rec->body.get() : nullptr;
}
}  // namespace

Rigidbody::~Rigidbody() {
    if (world_ && rec_) world_->removeBody(*this);
}

void Rigidbody::onActivate() {
    world_ = &scene().system<PhysicsWorld>();
    world_->addBody(*this);
}

void Rigidbody::onDeactivate() {
    if (world_ && rec_) world_->removeBody(*this);
}

void Rigidbody::onDestroy() {
    if (world_ && rec_) world_->removeBody(*this);
}

// Without a record the new setting just stays in its field.
void Rigidbody::changed() {
    if (world_ && rec_) world_->bodyChanged(*this);
}

void Rigidbody::setKinematic(bool on) {
    isKinematic = on;
    changed();
}

void Rigidbody::setConstraints(uint32_t c) {
    constraints = c;
    changed();
}

bool Rigidbody::followsPlacement() const {
    // Compares against the whole mask, since a body with only some axes frozen still moves by
    // dynamics.
    return isKinematic || (constraints & constraints::kFreezeAll) == constraints::kFreezeAll;
}

Vec3 Rigidbody::velocity() const {
    if (rec_ && rec_->body) return fromBt(rec_->body->getLinearVelocity());
    return pendingVelocity_;
}

void Rigidbody::setVelocity(Vec3 v) {
    if (btRigidBody* b = dynamicBody(rec_)) {
        // Bullet doesn't apply the factor when a velocity is set, so frozen axes are cleared here:
        // (2, 3, 4) with factor (1, 0, 1) becomes (2, 0, 4).
        b->setLinearVelocity(toBt(v) * b->getLinearFactor());
        // Setting a velocity doesn't wake a sleeping body by itself.
        b->activate(true);
    } else if (!rec_) {
        pendingVelocity_ = v;
    }
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    if (btRigidBody* b = dynamicBody(rec_)) {
        b->setAngularVelocity(toBt(w) * b->getAngularFactor());
        b->activate(true);
    } else if (!rec_) {
        pendingAngular_ = w;
    }
}

void Rigidbody::addForce(Vec3 f, ForceMode mode) {
    btRigidBody* b = dynamicBody(rec_);
    // Unlike a velocity, a force on an unregistered body is dropped, not kept for later.
    if (!b) return;
    btVector3 v = toBt(f);
    // For mass 2, f = 10 and a step of 0.02 s, the speed gained is 0.1 by Force, 0.2 by
    // Acceleration, 5 by Impulse and 10 by VelocityChange, before damping.
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(v);
            break;
        case ForceMode::Acceleration:
            b->applyCentralForce(v * b->getMass());
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(v);
            break;
        case ForceMode::VelocityChange:
            b->setLinearVelocity(b->getLinearVelocity() + v * b->getLinearFactor());
            break;
    }
    b->activate(true);
}

void Rigidbody::addExplosionForce(float force, Vec3 centre, float radius, float upwardsModifier,
                                  ForceMode mode) {
    btRigidBody* b = dynamicBody(rec_);
    if (!b) return;
    Vec3 com = fromBt(b->getCenterOfMassPosition());
    float dist = distance(com, centre);
    if (radius > 0 && dist > radius) return;
    // Falls linearly to 0 at the edge: radius 10 and distance 4 leave 0.6 of the force. A radius
    // of 0 or less means full force at any distance.
    float falloff = radius > 0 ? 1.f - dist / radius : 1.f;
    // Lowering the apparent centre tilts the push upwards.
    Vec3 dir = normalize(com - (centre - Vec3::up() * upwardsModifier));
    // No usable direction, as when the body sits on the apparent centre, so push straight up.
    if (lengthSquared(dir) < 0.5f) dir = Vec3::up();
    addForce(dir * (force * falloff), mode);
}

bool Rigidbody::isSleeping() const {
    return rec_ && rec_->body && rec_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace kr
