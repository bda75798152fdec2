#pragma once
// Mono sound samples, and the game's sounds synthesised in code (no asset files).
#include <memory>
#include <vector>

namespace kr {

struct AudioClip {
    int sampleRate = 44100;
    std::vector<float> samples;  // mono, -1..1
    float seconds() const {
        return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.f;
    }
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
}  // namespace clips

}  // namespace kr
