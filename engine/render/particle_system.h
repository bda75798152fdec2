#pragma once
// Particles simulated in engine code: a burst at the start of each cycle plus an optional
// steady emission, each particle flying, falling and shrinking until its lifetime ends. A
// system that has played and finished ends itself (destroyWhenDone destroys its object), so
// effect copies left in the scene clean up.
#include <cstdint>
#include <vector>

#include "core/color.h"
#include "core/math.h"
#include "core/random.h"
#include "engine/render/render_component.h"

namespace kr {

struct Particle {
    Vec3 position, velocity;  // world space
    Color color;
    float size = 0, startSize = 0;
    float age = 0, lifetime = 1;
};

class ParticleSystem : public RenderComponent {
  public:
    RenderKind renderKind() const override { return RenderKind::Particles; }
    Color startColor = Color::white();
    float startLifetime = 1;  // seconds
    float startSpeed = 5;     // units per second
    float startSize = 0.2f;   // units
    float gravity = 0;        // multiples of 9.81 downwards
    float duration = 1;       // seconds of one cycle (emission time)
    int burstCount = 20;      // particles at the start of each cycle
    float emissionRate = 0;   // particles per second during the cycle
    float spread = 180;       // half angle in degrees around the object's up axis; 180 = all
    float randomness = 0.3f;  // +- share of lifetime, speed and size drawn per particle
    bool loop = false;
    bool destroyWhenDone = true;
    bool playOnActivate = true;
    static constexpr int kMaxParticles = 4096;  // live at once, per system

    // Starts a fresh cycle (clearing live particles).
    void play();
    // Stops emitting; live particles finish their lives.
    void stop() { emitting_ = false; }
    bool isPlaying() const { return playing_; }
    // Emitting or with particles still alive.
    bool alive() const { return playing_ && (emitting_ || !particles_.empty()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Advances the simulation; onFrame calls it with the frame time.
    void simulate(float seconds);

    void onActivate() override;
    void onFrame() override;

  private:
    void emit(int count);

    std::vector<Particle> particles_;
    Random random_{0x6b72u};  // fixed: a replay draws the same particles
    float cycleTime_ = 0, emitDebt_ = 0;
    uint32_t plays_ = 0;
    bool playing_ = false, emitting_ = false;
};

}  // namespace kr
