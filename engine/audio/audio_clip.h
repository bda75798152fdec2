#pragma once
// Mono sound samples, and the game's sounds synthesised in code (no asset files).
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kr {

// A clip's length is known from the start; a synthesised clip makes its samples on the first
// read, so a run that nothing hears (headless, no recording) never pays for the synthesis.
class AudioClip {
  public:
    AudioClip() = default;
    explicit AudioClip(std::vector<float> samples, int sampleRate = 44100);
    // `make` returns exactly `frames` samples; it runs once, at the first read of samples().
    AudioClip(size_t frames, int sampleRate, std::function<std::vector<float>()> make);

    int sampleRate() const { return sampleRate_; }
    size_t frames() const { return frames_; }
    float seconds() const { return sampleRate_ > 0 ? float(frames_) / float(sampleRate_) : 0.f; }
    // mono, -1..1
    const std::vector<float>& samples() const;
    bool made() const { return !make_; }

  private:
    int sampleRate_ = 44100;
    size_t frames_ = 0;
    mutable std::vector<float> samples_;
    mutable std::function<std::vector<float>()> make_;
    mutable std::once_flag once_;
};

namespace clips {
// Each is made once and shared.
std::shared_ptr<const AudioClip> tap();           // a short click for buttons
std::shared_ptr<const AudioClip> footstepLoop();  // two soft steps, loops seamlessly
std::shared_ptr<const AudioClip> kickHit();       // a punchy thud
std::shared_ptr<const AudioClip> shot();          // a gun crack
std::shared_ptr<const AudioClip> explosion();     // a long rumbling blast
std::shared_ptr<const AudioClip> coin();          // two rising chimes
std::shared_ptr<const AudioClip> winSting();      // a bright rising fanfare
std::shared_ptr<const AudioClip> lossSting();     // a falling, muted phrase
// Four bars of a light groove at 112 beats a minute; loops seamlessly.
std::shared_ptr<const AudioClip> musicLoop();
// Makes the samples of every clip above now, where a device will play them: a first sound
// then costs no synthesis in the middle of play.
void makeAll();
}  // namespace clips

}  // namespace kr
