/*
 * Tracks each source's place in its clip with a fractional cursor, moved by exactly one of two
 * clocks. While a mix runs, mixInto moves it as it adds sound; otherwise AudioSystem::frameUpdate
 * calls advance with the frame time. Both wrap a looping clip and stop any other at its end.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/engine.h"

namespace kr {

void AudioSource::setVolume(float v) { volume = std::clamp(std::isfinite(v) ? v : 0.f, 0.f, 1.f); }

void AudioSource::play() {
    cursor_ = 0;
    // Later code divides by the frame count and reads samples without checks, relying on playing_
    // being true only for a clip that has both frames and a rate.
    playing_ = live() && clip && clip->frames() > 0 && clip->sampleRate() > 0;
}

void AudioSource::stop() {
    playing_ = false;
    cursor_ = 0;
}

float AudioSource::playbackSeconds() const {
    return clip && clip->sampleRate() > 0 ? float(cursor_ / clip->sampleRate()) : 0.f;
}

void AudioSource::onCreate() { scene().system<AudioSystem>().add(*this); }

void AudioSource::onActivate() {
    if (playOnActivate) play();
}

void AudioSource::advance(float seconds) {
    if (!playing_ || !(seconds > 0)) return;
    double n = double(clip->frames());
    cursor_ += double(seconds) * clip->sampleRate();
    if (cursor_ < n) return;
    // The overshoot is kept: 22441 in a clip of 22050 frames continues at 391.
    if (loop)
        cursor_ = std::fmod(cursor_, n);
    else
        stop();
}

void AudioSystem::frameUpdate(float) {
    if (!servesBothScenes()) return;
    Engine& engine = scene().engine();
    // The device mixes after each frame; a mix of the last frame means it is running.
    uint64_t frame = engine.time.frameCount();
    // A mix noted in frame 9 still holds off frame 10; without a newer one, frame 11 advances the
    // sources here.
    if (mixedFrame_ != kNever && mixedFrame_ + 1 >= frame) return;
    for (AudioSource* s : liveIn(engine)) s->advance(engine.time.unscaledFrameTime());
}

void AudioSource::mixInto(float* out, int frames, int outRate, float gain, float gainEnd) {
    if (!playing_ || outRate <= 0) return;
    const auto& s = clip->samples();
    const size_t n = s.size();
    // Clip samples per output frame: a 22050 Hz clip mixed at 44100 Hz moves by 0.5.
    const double step = double(clip->sampleRate()) / outRate;
    const float v0 = std::clamp(volume, 0.f, 1.f);
    if (gainEnd < 0) gainEnd = gain;
    // The gain glides from `gain` to `gainEnd` over the frames, so a change never clicks.
    const float slope = frames > 0 ? (gainEnd - gain) / float(frames) : 0.f;
    for (int f = 0; f < frames; ++f) {
        const float g = (gain + slope * float(f)) * v0;
        // Checked before each read, so the index below stays inside the clip.
        if (cursor_ >= double(n)) {
            if (!loop) {
                stop();
                return;
            }
            cursor_ = std::fmod(cursor_, double(n));
        }
        // Linear interpolation between neighbours; a loop wraps to its first sample.
        size_t i = size_t(cursor_);
        float frac = float(cursor_ - double(i));
        float next = i + 1 < n ? s[i + 1] : (loop ? s[0] : 0.f);
        float v = (s[i] + (next - s[i]) * frac) * g;
        // Adds rather than assigns, since earlier sources are already in the buffer.
        out[2 * f] += v;
        out[2 * f + 1] += v;
        cursor_ += step;
    }
}

}  // namespace kr
