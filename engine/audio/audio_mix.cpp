#include "engine/audio/audio_mix.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"

namespace kr {

void Limiter::process(float* stereo, int frames, int rate) {
    const float release = rate > 0 ? 1.f - std::exp(-1.f / (kReleaseSeconds * float(rate))) : 1.f;
    for (int f = 0; f < frames; ++f) {
        float& l = stereo[2 * f];
        float& r = stereo[2 * f + 1];
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        const float peak = std::max(std::abs(l), std::abs(r));
        const float wanted = peak > kThreshold ? kThreshold / peak : 1.f;
        if (wanted < gain_)
            gain_ = wanted;
        else
            gain_ += (wanted - gain_) * release;
        l *= gain_;
        r *= gain_;
    }
}

void AudioListener::onCreate() { scene().system<ListenerSystem>().add(*this); }

bool listenerOn(Engine& engine) {
    size_t listed = 0;
    bool live = false;
    auto look = [&](Scene& s) {
        if (auto* sys = s.findSystem<ListenerSystem>()) {
            listed += sys->listed();
            live = live || !sys->live().empty();
        }
    };
    if (engine.hasActiveScene()) look(engine.activeScene());
    look(engine.persistentScene());
    return live || listed == 0;
}

void mixEngine(Engine& engine, float* out, int frames, int outRate) {
    std::fill(out, out + 2 * size_t(std::max(frames, 0)), 0.f);
    float master = engine.masterVolume;
    master = std::isfinite(master) ? std::clamp(master, 0.f, 1.f) : 0.f;
    float gain = listenerOn(engine) ? master : 0.f;
    for (AudioSource* src : AudioSystem::liveIn(engine)) src->mixInto(out, frames, outRate, gain);
    AudioSystem& clock = engine.persistentScene().system<AudioSystem>();
    clock.noteMixed(engine.time.frameCount());
    clock.limiter().process(out, frames, outRate);
}

}  // namespace kr
