/*
 * Builds one block of stereo sound from the playing sources, then limits it. mixEngine zeroes the
 * buffer, settles the master and ducking gains, lets each source add itself through mixInto, and
 * runs the limiter last, on the finished sum. The ducking level and limiter gain live in the
 * persistent scene's AudioSystem, so they carry over between blocks.
 */
#include "engine/audio/audio_mix.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"

namespace kr {

void Limiter::process(float* stereo, int frames, int rate) {
    // The share of the remaining gap closed per frame. At 44100 Hz it is about 0.00015, so the gap
    // falls to roughly 37% after kReleaseSeconds.
    const float release = rate > 0 ? 1.f - std::exp(-1.f / (kReleaseSeconds * float(rate))) : 1.f;
    for (int f = 0; f < frames; ++f) {
        float& l = stereo[2 * f];
        float& r = stereo[2 * f + 1];
        // Must come before the peak: an infinite sample would pull gain_ to 0 and mute the frames
        // after it.
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        const float peak = std::max(std::abs(l), std::abs(r));
        // A peak of 1.8 wants a gain of 0.5, which brings it out at 0.9.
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

namespace {
constexpr float kDuckLevel = 0.35f, kDuckSeconds = 0.2f;
}  // namespace

void mixEngine(Engine& engine, float* out, int frames, int outRate) {
    std::fill(out, out + 2 * size_t(std::max(frames, 0)), 0.f);
    float master = engine.masterVolume;
    // clamp lets NaN through, so finiteness is tested first.
    master = std::isfinite(master) ? std::clamp(master, 0.f, 1.f) : 0.f;
    float gain = listenerOn(engine) ? master : 0.f;
    AudioSystem& clock = engine.persistentScene().system<AudioSystem>();
    const auto sources = AudioSystem::liveIn(engine);
    // Ducking: down to kDuckLevel while a ducking source plays, over kDuckSeconds either way.
    const bool duck = std::any_of(sources.begin(), sources.end(),
                                  [](AudioSource* s) { return s->ducksOthers && s->isPlaying(); });
    float& duckGain = clock.duckGain();
    const float from = duckGain;
    const float most = outRate > 0 ? float(frames) / (kDuckSeconds * float(outRate)) : 1.f;
    // Limits the step per block: 441 frames at 44100 Hz allow 0.05, so ducking from 1 reaches 0.95
    // in this block.
    duckGain = std::clamp((duck ? kDuckLevel : 1.f) - from, -most, most) + from;
    for (AudioSource* src : sources)
        if (src->duckable)
            src->mixInto(out, frames, outRate, gain * from, gain * duckGain);
        else
            src->mixInto(out, frames, outRate, gain);
    clock.noteMixed(engine.time.frameCount());
    clock.limiter().process(out, frames, outRate);
}

}  // namespace kr
