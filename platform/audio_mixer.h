#pragma once
// Plays the engine's audio sources on the SDL audio device. Mixing happens on the main thread
// in update() and is queued to the device, so no component is touched from the audio thread.
#include <cstdint>
#include <vector>

namespace kr {
class Engine;
}

namespace kr::platform {

class AudioMixer {
  public:
    AudioMixer() = default;
    AudioMixer(const AudioMixer&) = delete;
    ~AudioMixer() { close(); }

    // False, quietly, when no device can be opened: the game then runs silent.
    bool open();
    // Once a frame: tops the device queue up to the target latency.
    void update(Engine& engine);
    void close();
    bool isOpen() const { return device_ != 0; }
    int sampleRate() const { return rate_; }
    // The samples queued by the last update (interleaved stereo), for tests.
    const std::vector<float>& lastMix() const { return mix_; }

  private:
    uint32_t device_ = 0;
    bool ownsAudio_ = false;
    int rate_ = 44100;
    std::vector<float> mix_;
};

}  // namespace kr::platform
