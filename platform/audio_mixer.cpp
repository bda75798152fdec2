#include "platform/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mix.h"

namespace kr::platform {

namespace {
// About 45 ms queued: short enough for taps to feel immediate, long enough to ride out a
// slow frame.
constexpr int kTargetFrames = 2048;
constexpr int kChannels = 2;

// Whether the kernel offers any ALSA playback device.
bool hasAlsaPlayback() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
    }
    return false;
}

// The drivers to try when nobody chose one. Without a sound card the ALSA-based ones cannot
// work and their libraries print errors while failing; only sound servers are worth a try then.
std::string quietDriverList() {
    if (hasAlsaPlayback()) return {};
    std::string list;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const std::string name = SDL_GetAudioDriver(i);
        if (name == "alsa" || name == "sndio" || name == "disk" || name == "dummy") continue;
        list += (list.empty() ? "" : ",") + name;
    }
    return list.empty() ? "none" : list;
}

bool startAudio() {
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if ((chosen && *chosen) || SDL_GetHint(SDL_HINT_AUDIODRIVER))
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    const std::string list = quietDriverList();
    if (!list.empty()) SDL_SetHint(SDL_HINT_AUDIODRIVER, list.c_str());
    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!list.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return ok;
}
}  // namespace

bool AudioMixer::open() {
    if (device_) return true;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (!startAudio()) return false;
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
    // Synthesised before the first frame, not in the mix of a frame where a sound first plays.
    clips::makeAll();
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
