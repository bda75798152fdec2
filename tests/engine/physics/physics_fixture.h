/*
 * Runs small scenes in a real Engine and records what the physics reports to their objects. SetUp
 * opens an empty scene, box and ball fill it, log hangs a recorder on an object, and step advances
 * the engine by whole physics steps, so tests can work out expected counts, speeds and distances
 * from the number of steps.
 */
#pragma once
// Headless scenes on the real Bullet for the physics tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"

namespace kr::test {

// Counts every contact and trigger call its object receives.
struct ContactLog : Component {
    int begins = 0, stays = 0, ends = 0;
    int triggerBegins = 0, triggerStays = 0, triggerEnds = 0;
    // Stays are counted but not listed, so the last entry is the last begin or end, even when
    // stays followed it.
    std::vector<std::string> events;  // "begin:Other", "tend:Other", ...
    Contact lastBegin;
    Contact lastStay;
    void onContactBegin(const Contact& c) override {
        ++begins;
        lastBegin = c;
        events.push_back("begin:" + c.other->name);
    }
    void onContactStay(const Contact& c) override {
        ++stays;
        lastStay = c;
    }
    void onContactEnd(const Contact& c) override {
        ++ends;
        events.push_back("end:" + c.other->name);
    }
    void onTriggerBegin(Collider& o) override {
        ++triggerBegins;
        events.push_back("tbegin:" + o.object().name);
    }
    void onTriggerStay(Collider&) override { ++triggerStays; }
    void onTriggerEnd(Collider& o) override {
        ++triggerEnds;
        events.push_back("tend:" + o.object().name);
    }
};

struct PhysicsTest : ::testing::Test {
    Engine engine;
    Scene& scene() { return engine.activeScene(); }
    PhysicsWorld& world() { return scene().system<PhysicsWorld>(); }

    void SetUp() override {
        // Layer settings live outside the engine. Without this reset and the one in TearDown, a
        // test that switches off a layer pair would change the next test.
        layers::reset();
        engine.addScene("physics", [](Scene&) {});
        engine.openScene(0);
    }
    void TearDown() override { layers::reset(); }

    // One frame of exactly one physics step of the current length.
    void step(int frames = 1) {
        // Frame time is real time, so dividing by the scale leaves one step after scaling: 0.003 /
        // 0.15 = 0.02 s. timeScale must not be zero.
        for (int i = 0; i < frames; ++i)
            engine.step(engine.time.physicsStep / engine.time.timeScale);
    }

    // Has no Rigidbody, so it is static until parented under a body.
    SceneObject& box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false) {
        SceneObject* o = nullptr;
        scene().build([&] {
            o = &scene().createObject(name);
            o->setPosition(pos);
            auto& c = o->addComponent<BoxCollider>();
            c.size = size;
            c.isTrigger = trigger;
        });
        return *o;
    }
    SceneObject& ball(const std::string& name, Vec3 pos, float radius = 0.5f,
                      uint32_t constraints = 0, bool kinematic = false) {
        SceneObject* o = nullptr;
        scene().build([&] {
            o = &scene().createObject(name);
            o->setPosition(pos);
            auto& c = o->addComponent<SphereCollider>();
            c.radius = radius;
            auto& rb = o->addComponent<Rigidbody>();
            rb.constraints = constraints;
            rb.isKinematic = kinematic;
        });
        return *o;
    }
    // Adds a new log on each call, so keep the reference.
    ContactLog& log(SceneObject& o) { return o.addComponent<ContactLog>(); }
};

}  // namespace kr::test
