#include "engine/audio/audio_mix.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"

namespace kr {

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
    engine.persistentScene().system<AudioSystem>().noteMixed(engine.time.frameCount());
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.f, 1.f);
}

}  // namespace kr
