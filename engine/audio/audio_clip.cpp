#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace kr::clips {

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.2831853f;

// Fixed noise so every run sounds (and tests) the same.
class Noise {
  public:
    float next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_) / float(UINT32_MAX) * 2.f - 1.f;
    }

  private:
    uint32_t state_ = 0x9e3779b9u;
};

// One-pole low-pass: keeps noise bodies dull instead of hissing.
struct LowPass {
    float a, y = 0;
    explicit LowPass(float cutoffHz) : a(1.f - std::exp(-kTwoPi * cutoffHz / kRate)) {}
    float operator()(float x) { return y += a * (x - y); }
};

std::shared_ptr<const AudioClip> make(float seconds, const std::function<float(float t)>& wave) {
    auto clip = std::make_shared<AudioClip>();
    clip->sampleRate = kRate;
    clip->samples.resize(size_t(seconds * kRate));
    float peak = 0;
    for (size_t i = 0; i < clip->samples.size(); ++i) {
        float v = wave(float(i) / kRate);
        clip->samples[i] = v;
        peak = std::max(peak, std::abs(v));
    }
    // Same loudness for every clip; source volumes do the rest.
    if (peak > 0)
        for (float& s : clip->samples) s *= 0.8f / peak;
    return clip;
}

float decay(float t, float rate) { return std::exp(-t * rate); }

}  // namespace

std::shared_ptr<const AudioClip> tap() {
    static const auto clip =
        make(0.05f, [](float t) { return std::sin(kTwoPi * 1400.f * t) * decay(t, 90.f); });
    return clip;
}

std::shared_ptr<const AudioClip> footstepLoop() {
    static const auto clip = [] {
        Noise noise;
        LowPass lp(600.f);
        return make(0.5f, [=](float t) mutable {
            float local = std::fmod(t, 0.25f);  // a step every quarter second
            float body = lp(noise.next()) * decay(local, 40.f);
            float thump = std::sin(kTwoPi * 90.f * local) * decay(local, 60.f) * 0.6f;
            return (body + thump) * (local < 0.12f ? 1.f : 0.f);
        });
    }();
    return clip;
}

std::shared_ptr<const AudioClip> kickHit() {
    static const auto clip = [] {
        Noise noise;
        float phase = 0;
        return make(0.2f, [=](float t) mutable {
            float freq = 50.f + 170.f * decay(t, 30.f);  // pitch falls like a body blow
            phase += kTwoPi * freq / kRate;
            return std::sin(phase) * decay(t, 18.f) + noise.next() * decay(t, 80.f) * 0.5f;
        });
    }();
    return clip;
}

std::shared_ptr<const AudioClip> shot() {
    static const auto clip = [] {
        Noise noise;
        LowPass lp(3000.f);
        return make(0.25f, [=](float t) mutable {
            return lp(noise.next()) * decay(t, 25.f) + std::sin(kTwoPi * 70.f * t) * decay(t, 30.f);
        });
    }();
    return clip;
}

std::shared_ptr<const AudioClip> explosion() {
    static const auto clip = [] {
        Noise noise;
        LowPass lp(400.f), deep(120.f);
        return make(1.2f, [=](float t) mutable {
            float n = noise.next();
            float attack = std::min(1.f, t / 0.01f);
            return attack * (lp(n) * decay(t, 4.f) * 1.5f + deep(n) * decay(t, 2.5f) * 3.f);
        });
    }();
    return clip;
}

std::shared_ptr<const AudioClip> coin() {
    static const auto clip = make(0.35f, [](float t) {
        float freq = t < 0.08f ? 988.f : 1319.f;  // B5 then E6
        float local = t < 0.08f ? t : t - 0.08f;
        float tone = std::sin(kTwoPi * freq * t) + 0.3f * std::sin(kTwoPi * 2.f * freq * t);
        return tone * decay(local, t < 0.08f ? 10.f : 9.f);
    });
    return clip;
}

}  // namespace kr::clips
