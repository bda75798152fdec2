#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace kr {

AudioClip::AudioClip(std::vector<float> samples, int sampleRate)
    : sampleRate_(sampleRate), frames_(samples.size()), samples_(std::move(samples)) {}

AudioClip::AudioClip(size_t frames, int sampleRate, std::function<std::vector<float>()> make)
    : sampleRate_(sampleRate), frames_(frames), make_(std::move(make)) {}

const std::vector<float>& AudioClip::samples() const {
    std::call_once(once_, [this] {
        if (!make_) return;
        samples_ = make_();
        samples_.resize(frames_);
        make_ = nullptr;
    });
    return samples_;
}

}  // namespace kr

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

std::shared_ptr<const AudioClip> make(float seconds, std::function<float(float t)> wave) {
    const size_t frames = size_t(seconds * kRate);
    return std::make_shared<AudioClip>(frames, kRate, [frames, wave = std::move(wave)] {
        std::vector<float> samples(frames);
        float peak = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            float v = wave(float(i) / kRate);
            samples[i] = v;
            peak = std::max(peak, std::abs(v));
        }
        // Same loudness for every clip; source volumes do the rest.
        if (peak > 0)
            for (float& s : samples) s *= 0.8f / peak;
        return samples;
    });
}

float decay(float t, float rate) { return std::exp(-t * rate); }

// A note's loudness: a quick rise, an exponential fall and a short fade to nothing at its end,
// so notes never click where they stop.
float envelope(float local, float length, float rate, float attack = 0.004f) {
    if (local < 0 || local >= length) return 0.f;
    const float rise = std::min(1.f, local / attack);
    const float tail = std::min(1.f, (length - local) / 0.01f);
    return rise * tail * decay(local, rate);
}

float midiHz(float note) { return 440.f * std::exp2((note - 69.f) / 12.f); }

// Noise from the sample number alone, so a loop's noise repeats exactly with the loop.
float hashNoise(uint32_t i) {
    i ^= i >> 16;
    i *= 0x7feb352du;
    i ^= i >> 15;
    i *= 0x846ca68bu;
    i ^= i >> 16;
    return float(i) / float(UINT32_MAX) * 2.f - 1.f;
}

// A soft plucked tone: a sine with a little of its octave and twelfth.
float pluck(float hz, float t) {
    return std::sin(kTwoPi * hz * t) + 0.25f * std::sin(kTwoPi * 2.f * hz * t) +
           0.1f * std::sin(kTwoPi * 3.f * hz * t);
}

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

std::shared_ptr<const AudioClip> winSting() {
    static const auto clip = make(1.3f, [](float t) {
        // C5 E5 G5 rising, then a held C major with the top C.
        static constexpr float kRun[] = {72, 76, 79};
        float v = 0;
        for (int i = 0; i < 3; ++i) {
            float start = 0.1f * float(i);
            v += pluck(midiHz(kRun[i]), t) * envelope(t - start, 0.3f, 9.f);
        }
        for (float n : {72.f, 76.f, 79.f, 84.f})
            v += 0.6f * pluck(midiHz(n), t) * envelope(t - 0.3f, 1.f, 3.f, 0.01f);
        return v;
    });
    return clip;
}

std::shared_ptr<const AudioClip> lossSting() {
    static const auto clip = make(1.4f, [](float t) {
        // G4 F#4 F4 falling, then E4 held with a slow wobble.
        static constexpr float kFall[] = {67, 66, 65};
        float v = 0;
        for (int i = 0; i < 3; ++i) {
            float start = 0.22f * float(i);
            v += std::sin(kTwoPi * midiHz(kFall[i]) * t) * envelope(t - start, 0.24f, 5.f, 0.01f);
        }
        const float wobble = 1.f + 0.006f * std::sin(kTwoPi * 5.f * t);
        v += std::sin(kTwoPi * midiHz(64) * wobble * t) * envelope(t - 0.66f, 0.74f, 3.f, 0.01f);
        return v;
    });
    return clip;
}

std::shared_ptr<const AudioClip> musicLoop() {
    static const auto clip = [] {
        constexpr float kBeat = 60.f / 112.f;
        constexpr int kBars = 4;
        // A minor: Am, F, C, G, a bar each (root, third, fifth as note numbers).
        static constexpr float kChords[kBars][3] = {
            {57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};
        const float length = kBeat * 4 * kBars;
        LowPass hatBody(7000.f);
        uint32_t index = 0;
        return make(length, [=](float t) mutable {
            const uint32_t n = index++;
            const int bar = std::min(kBars - 1, int(t / (4 * kBeat)));
            const float inBar = t - float(bar) * 4 * kBeat;
            const float* chord = kChords[bar];
            const float beatPos = std::fmod(t, kBeat);
            const int beat = int(inBar / kBeat);
            const float eighth = kBeat / 2;
            const float inEighth = std::fmod(t, eighth);
            const int eighthIndex = int(inBar / eighth);
            float v = 0;

            // Kick on 1 and 3: a falling sine.
            if (beat % 2 == 0) {
                const float freq = 45.f + 75.f * decay(beatPos, 25.f);
                v += 0.9f * std::sin(kTwoPi * freq * beatPos) * envelope(beatPos, kBeat, 9.f);
            }
            // Clap on 2 and 4: a burst of noise.
            if (beat % 2 == 1) v += 0.25f * hashNoise(n) * envelope(beatPos, 0.2f, 28.f, 0.002f);
            // Hat on every off-beat eighth: bright noise (noise less its low part).
            const float noise = hashNoise(n * 2654435761u + 1);
            const float bright = noise - hatBody(noise);
            if (eighthIndex % 2 == 1)
                v += 0.12f * bright * envelope(inEighth, eighth, 60.f, 0.001f);

            // Bass: the chord's root two octaves down on every eighth.
            const float bassHz = midiHz(chord[0] - 12);
            v += 0.45f *
                 (std::sin(kTwoPi * bassHz * t) + 0.3f * std::sin(kTwoPi * 2 * bassHz * t)) *
                 envelope(inEighth, eighth, 5.f, 0.006f);

            // Pad: the chord held for the bar, soft.
            for (int k = 0; k < 3; ++k)
                v += 0.08f * std::sin(kTwoPi * midiHz(chord[k] + 12) * t) *
                     envelope(inBar, 4 * kBeat, 0.4f, 0.08f);

            // Arpeggio: chord tones an octave up, one per eighth, up and down.
            static constexpr int kOrder[8] = {0, 1, 2, 1, 0, 1, 2, 1};
            const float arpHz = midiHz(chord[kOrder[eighthIndex % 8]] + 12);
            v += 0.16f * pluck(arpHz, t) * envelope(inEighth, eighth, 10.f);
            return v;
        });
    }();
    return clip;
}

void makeAll() {
    for (const auto& clip : {tap(), footstepLoop(), kickHit(), shot(), explosion(), coin(),
                             winSting(), lossSting(), musicLoop()})
        clip->samples();
}

}  // namespace kr::clips
