#include "platform/audio_mixer.h"

#include <SDL.h>

#include <algorithm>

#include "engine/audio/audio_mix.h"

namespace kr::platform {

namespace {
// About 45 ms queued: short enough for taps to feel immediate, long enough to ride out a
// slow frame.
constexpr int kTargetFrames = 2048;
constexpr int kChannels = 2;
}  // namespace

bool AudioMixer::open() {
    if (device_) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        ownsAudio_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = kChannels;
    want.samples = 512;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device_) {
        close();
        return false;
    }
    rate_ = have.freq > 0 ? have.freq : 44100;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioMixer::update(Engine& engine) {
    mix_.clear();
    if (!device_) return;
    int queued = int(SDL_GetQueuedAudioSize(device_) / (sizeof(float) * kChannels));
    int frames = std::max(0, kTargetFrames - queued);
    if (frames == 0) return;
    mix_.resize(size_t(frames) * kChannels);
    mixEngine(engine, mix_.data(), frames, rate_);
    if (SDL_QueueAudio(device_, mix_.data(), Uint32(mix_.size() * sizeof(float))) != 0) {
        // A device lost at run time: carry on silent.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
}

void AudioMixer::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (ownsAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsAudio_ = false;
}

}  // namespace kr::platform
