#pragma once
// A small headless level for the hero, enemy and bomb tests: a main camera with the real
// GameManager, a floor, and the real hero, on the real physics and animation.
#include <functional>
#include <memory>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "scenes/hero.h"
#include "tests/level/bare_game_manager.h"

namespace kr::test {

class PlayWorld {
  public:
    static constexpr float kFrame = 1 / 60.f;

    // `extra` adds more objects inside the scene's build, after the hero.
    explicit PlayWorld(std::function<void(Scene&, PlayWorld&)> extra = {}, HeroSetup hero = {},
                       Services services = {})
        : engine(services) {
        engine.addScene("test", [this, extra, hero](Scene& s) {
            s.build([&] {
                SceneObject& rig = s.createObject("Rig");
                SceneObject& cam = s.createObject("Main Camera", &rig);
                cam.setLocalPosition({0, 6, -7});
                s.setMainCamera(&cam);
                gm = &cam.addComponent<GameManager>();
                SceneObject& floor = s.createObject("Floor");
                floor.setPosition({0, -0.5f, 0});
                floor.addComponent<BoxCollider>().size = {60, 1, 60};
                this->hero = &buildHero(s, hero);
                gm->Player = this->hero;
                if (extra) extra(s, *this);
                test::wireStandIns(s, *gm);
            });
        });
        engine.openScene(0);
        scene = &engine.activeScene();
    }

    void step(int frames = 1, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) engine.step(dt);
    }
    // Steps until `done` or `seconds` of real time have passed; true if done.
    bool stepUntil(const std::function<bool()>& done, float seconds, float dt = kFrame) {
        for (float t = 0; t < seconds; t += dt) {
            if (done()) return true;
            engine.step(dt);
        }
        return done();
    }
    // The level is being played, as after the play button.
    void play() { gm->hasGameFinished = false; }
    PhysicsWorld& physics() { return scene->system<PhysicsWorld>(); }

    // A static box; a trigger if asked.
    SceneObject& box(Scene& s, const char* name, Vec3 at, Vec3 size, bool trigger = false) {
        SceneObject& o = s.createObject(name);
        o.setPosition(at);
        auto& c = o.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return o;
    }

    Engine engine;
    Scene* scene = nullptr;
    GameManager* gm = nullptr;
    SceneObject* hero = nullptr;
};

}  // namespace kr::test
