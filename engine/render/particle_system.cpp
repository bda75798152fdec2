/*
 * Emits particles in a cone around the object's up axis and moves them in world space until they
 * expire. play resets the state and fires the first burst, then simulate runs each frame to emit,
 * move and remove. Emission stops after one cycle unless looping, but the system keeps playing
 * until its last particle is gone.
 */
#include "engine/render/particle_system.h"

#include <algorithm>

#include "engine/scene/object.h"
#include "engine/scene/time.h"

namespace kr {

void ParticleSystem::onActivate() {
    if (playOnActivate) play();
}

void ParticleSystem::onFrame() { simulate(time().frameTime()); }

void ParticleSystem::play() {
    particles_.clear();
    // Each play shifts the seed, so repeated plays differ while the sequence of plays stays
    // repeatable.
    random_.seed(0x6b72u + 7919u * plays_++);
    cycleTime_ = emitDebt_ = 0;
    playing_ = emitting_ = true;
    emit(burstCount);
}

void ParticleSystem::emit(int count) {
    // A runaway rate or burst from scene data must not eat the memory.
    count = std::min(count, kMaxParticles - int(particles_.size()));
    if (count <= 0) return;
    const SceneObject& o = object();
    Vec3 origin = o.position();
    Quat rot = o.rotation();
    float cosSpread = std::cos(clamp(spread, 0.f, 180.f) * kDegToRad);
    auto jitter = [&](float v) { return v * (1 + randomness * random_.range(-1.f, 1.f)); };
    for (int i = 0; i < count; ++i) {
        // A uniform direction inside the cone around local up.
        float y = random_.range(cosSpread, 1.f);
        float a = random_.range(0.f, 2 * kPi);
        float r = std::sqrt(std::max(0.f, 1 - y * y));
        Vec3 dir = rot * Vec3{r * std::cos(a), y, r * std::sin(a)};
        Particle p;
        p.position = origin;
        p.velocity = dir * jitter(startSpeed);
        p.color = startColor;
        p.size = p.startSize = std::max(0.f, jitter(startSize));
        // The floor keeps the age / lifetime division in simulate valid.
        p.lifetime = std::max(0.01f, jitter(startLifetime));
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (!playing_) return;
    if (emitting_) {
        cycleTime_ += dt;
        if (emissionRate > 0) {
            // Fractions of a particle carry over between frames: a rate of 10 at 0.016 s adds
            // 0.16, so the seventh frame reaches 1.12, emits one and keeps 0.12.
            emitDebt_ += emissionRate * dt;
            int n = int(std::min(emitDebt_, float(kMaxParticles)));
            emitDebt_ -= float(n);
            // Drops the backlog left by a huge step, so it is not emitted over the following
            // frames.
            emitDebt_ = std::min(emitDebt_, 1.f);
            emit(n);
        }
        if (cycleTime_ >= duration) {
            if (loop) {
                cycleTime_ = 0;
                emit(burstCount);
            } else {
                emitting_ = false;
            }
        }
    }
    Vec3 fall{0, -9.81f * gravity * dt, 0};
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so this step's fall already counts in the move.
        // Particles emitted above are moved and aged in the same step.
        p.velocity += fall;
        p.position += p.velocity * dt;
        p.size = p.startSize * clamp01(1 - p.age / p.lifetime);
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!emitting_ && particles_.empty()) {
        playing_ = false;
        if (destroyWhenDone) object().destroy();
    }
}

}  // namespace kr
