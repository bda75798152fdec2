/*
 * Provides the game's short-lived visual and sound effects as templates, each built from sprites,
 * particles, fireballs, a trail or an audio source. effect() wraps a fill function so that every
 * use of a template builds a new object. Effects are meant to be spawned and forgotten, so several
 * carry a component that destroys them: Drift after a fading flight, EndAfter after a set time,
 * EndWhenStill once movement stops. Timings are tied together, as a root must outlast its particle
 * children.
 */
#include "scenes/effects.h"

#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/engine.h"
#include "level/ChangeChildrenColor.h"
#include "objects/Boom.h"
#include "objects/SpriteCircle.h"

namespace kr {

namespace {

// A sprite effect that drifts and spins for its lifetime, fades over its last third, then ends.
class Drift : public Component {
  public:
    float lifetime = 1;
    Vec3 velocity;
    float spin = 0;  // degrees per second about up

    void onFrame() override {
        float dt = time().frameTime();
        age_ += dt;
        object().translate(velocity * dt);
        // Multiplying from the left turns the object about the world's up axis, whatever its
        // present tilt.
        if (spin != 0) object().setRotation(angleAxis(spin * dt, Vec3::up()) * object().rotation());
        // Looked up on the first frame and not at creation, so the sprite may be added before or
        // after this component, or sit on a child.
        if (!sprite_) sprite_ = object().getComponentInChildren<SpriteRenderer>();
        if (sprite_) {
            // -1 means the alpha has not been read yet. The fade always scales this first value;
            // scaling the current alpha would compound from frame to frame.
            if (startAlpha_ < 0) startAlpha_ = sprite_->color.a;
            // With a lifetime of 1.5 the fade takes the last 0.5 s: at age 1.25 it is 0.25 / 0.5 =
            // 0.5. Earlier the ratio is above 1 and clamps to full alpha.
            float fade = clamp01((lifetime - age_) / (lifetime / 3));
            sprite_->color.a = startAlpha_ * fade;
        }
        if (age_ >= lifetime) object().destroy();
    }

  private:
    SpriteRenderer* sprite_ = nullptr;
    float age_ = 0, startAlpha_ = -1;
};

// Ends an effect after a fixed time of game time (the holder of particle children).
class EndAfter : public Component {
  public:
    float seconds = 1;
    // The wait reads `seconds` once, so the value must be set while the scene's build is still
    // open, before onCreate runs.
    void onCreate() override { startRoutine(end()); }

  private:
    Routine end() {
        co_await wait(seconds);
        object().destroy();
    }
};

// A bullet trail is left where its bullet burst: it ends once it has stood still for a while.
class EndWhenStill : public Component {
  public:
    float stillSeconds = 0.5f;
    void onFrame() override {
        Vec3 p = object().position();
        // Compares with the last point that counted as a move, so a slow creep adds up until it
        // passes 0.0001 units and restarts the timer.
        if (lengthSquared(p - last_) > 1e-8f) {
            last_ = p;
            still_ = 0;
        } else if ((still_ += time().frameTime()) >= stillSeconds) {
            object().destroy();
        }
    }

  private:
    // Far outside any level, so the first frame counts as a move and the timer starts from zero.
    Vec3 last_{1e9f, 1e9f, 1e9f};
    float still_ = 0;
};

// The fill function is copied into the template and runs at every build, possibly long after this
// call, so it must not hold references to locals.
template <class F>
Template effect(std::string name, F fill) {
    return Template{name, [name, fill](Scene& s) -> SceneObject& {
                        SceneObject* o = nullptr;
                        s.build([&] {
                            o = &s.createObject(name);
                            fill(s, *o);
                        });
                        return *o;
                    }};
}

ParticleSystem& particles(SceneObject& o, Color color, int count, float speed, float lifetime,
                          float size, float gravity, float spread) {
    auto& p = o.addComponent<ParticleSystem>();
    p.startColor = color;
    p.burstCount = count;
    p.startSpeed = speed;
    p.startLifetime = lifetime;
    p.startSize = size;
    p.gravity = gravity;
    p.spread = spread;
    // Emission lasts as long as one particle lives, so callers choose a single time for both.
    p.duration = lifetime;
    return p;
}

SpriteRenderer& sprite(SceneObject& o, SpriteShape shape, Color color, float size, bool billboard) {
    auto& sr = o.addComponent<SpriteRenderer>();
    sr.shape = shape;
    sr.color = color;
    sr.size = {size, size};
    sr.billboard = billboard;
    return sr;
}

// A one-shot sound of the effect; it ends with the effect's object.
void sound(SceneObject& o, std::shared_ptr<const AudioClip> clip, float volume) {
    auto& a = o.addComponent<AudioSource>();
    a.clip = std::move(clip);
    a.volume = volume;
    a.playOnActivate = true;
}

// A fireball that Boom grows to twice the ball's size while fading.
void fireball(Scene& s, SceneObject& parent, Color color, float diameter) {
    SceneObject& ball = s.createObject("Fireball", &parent);
    SceneObject& mesh = s.createObject("Ball", &ball);
    // The size goes on the inner mesh, leaving the scale of the outer object, which carries Boom,
    // free of it.
    mesh.setLocalScale(Vec3::one() * diameter);
    auto& mr = mesh.addComponent<MeshRenderer>();
    mr.mesh = Mesh::sphere();
    mr.sharedMaterial = makeMaterial("Fireball", color, true);
    ball.addComponent<Boom>().color = color;
}

}  // namespace

Template bloodTemplate() {
    return effect("Blood", [](Scene&, SceneObject& o) {
        particles(o, {0.65f, 0.02f, 0.02f, 1}, 28, 3.5f, 0.6f, 0.12f, 1.2f, 70);
    });
}

Template realBloodTemplate() {
    return effect("RealBlood", [](Scene&, SceneObject& o) {
        particles(o, {0.45f, 0, 0, 1}, 18, 1.5f, 0.9f, 0.2f, 0.6f, 180);
    });
}

Template punchTemplate() {
    return effect("CartoonPunch", [](Scene&, SceneObject& o) {
        sprite(o, SpriteShape::Star, {1, 0.86f, 0.2f, 1}, 1.4f, true);
        o.addComponent<SpriteCircle>();
    });
}

Template coinTemplate() {
    return effect("Coin", [](Scene&, SceneObject& o) {
        sprite(o, SpriteShape::Coin, {1, 0.8f, 0.1f, 1}, 0.6f, true);
        sound(o, clips::coin(), 0.7f);
        // Rises 1.6 units in its one second and begins to fade after two thirds of it.
        auto& d = o.addComponent<Drift>();
        d.lifetime = 1.0f;
        d.velocity = {0, 1.6f, 0};
    });
}

Template skullTemplate() {
    return effect("PlayerDeathSkull", [](Scene&, SceneObject& o) {
        o.setPosition({0, 2.2f, 0});
        sprite(o, SpriteShape::Skull, Color::white(), 0.9f, true);
        auto& d = o.addComponent<Drift>();
        d.lifetime = 1.6f;
        d.velocity = {0, 0.5f, 0};
    });
}

Template blastTemplate() {
    return effect("Blast", [](Scene& s, SceneObject& o) {
        o.setPosition({0, 0.5f, 0});
        fireball(s, o, {1, 0.55f, 0.1f, 0.9f}, 2.0f);
        SceneObject& sparks = s.createObject("Sparks", &o);
        particles(sparks, {1, 0.7f, 0.2f, 1}, 40, 6, 0.7f, 0.18f, 0.5f, 180);
        SceneObject& smoke = s.createObject("Smoke", &o);
        // Negative gravity makes the smoke drift upwards while the sparks fall.
        particles(smoke, {0.35f, 0.35f, 0.35f, 0.8f}, 16, 1.5f, 1.0f, 0.5f, -0.1f, 60);
        sound(o, clips::explosion(), 0.8f);
        // Destroying the root takes children and sound with it, so this must exceed the longest
        // particle lifetime, here the smoke's 1.0 s.
        o.addComponent<EndAfter>().seconds = 1.5f;
    });
}

Template jumpSplashTemplate() {
    return effect("JumpSplash", [](Scene& s, SceneObject& o) {
        SceneObject& dust = s.createObject("Dust", &o);
        particles(dust, {0.8f, 0.9f, 1, 0.9f}, 18, 2.5f, 0.45f, 0.14f, 0.4f, 80);
        o.addComponent<ChangeChildrenColor>().Childrens = {&dust};
        // Longer than the dust's 0.45 s, so no particle is cut off.
        o.addComponent<EndAfter>().seconds = 0.8f;
    });
}

Template circleBlastTemplate() {
    return effect("CircleBlast", [](Scene&, SceneObject& o) {
        // Raised slightly so the flat ring does not share a plane with a floor at height 0, which
        // would make it flicker.
        o.setPosition({0, 0.03f, 0});
        sprite(o, SpriteShape::Ring, {0.35f, 0.8f, 1, 1}, 2.6f, false);
        o.addComponent<SpriteCircle>();
    });
}

Template muzzleFlashTemplate() {
    return effect("MuzzleFlash", [](Scene& s, SceneObject& o) {
        fireball(s, o, {1, 0.9f, 0.4f, 1}, 0.18f);
        sound(o, clips::shot(), 0.6f);
        o.addComponent<EndAfter>().seconds = 0.5f;
    });
}

Template hitEffectTemplate() {
    return effect("HitEffect", [](Scene& s, SceneObject& o) {
        fireball(s, o, {1, 0.95f, 0.7f, 1}, 0.3f);
        SceneObject& bits = s.createObject("Bits", &o);
        particles(bits, {1, 0.8f, 0.3f, 1}, 8, 2.5f, 0.25f, 0.06f, 0.5f, 180);
        // Twice the 0.25 s that the bits live.
        o.addComponent<EndAfter>().seconds = 0.5f;
    });
}

Template bulletTrailTemplate() {
    return effect("ShotTrail", [](Scene&, SceneObject& o) {
        auto& t = o.addComponent<TrailRenderer>();
        // Shorter than the 0.5 s that EndWhenStill waits, so the trail has run out before its
        // object is destroyed.
        t.time = 0.25f;
        t.width = 0.08f;
        t.colorGradient = Gradient::twoKeys({1, 0.85f, 0.3f, 1}, {1, 0.4f, 0.1f, 1}, 1, 0);
        o.addComponent<EndWhenStill>();
    });
}

}  // namespace kr
