#pragma once
// A sound player on an object: a clip, a volume, looping; mixed by the platform.
#include <cstdint>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/limiter.h"
#include "engine/scene/component.h"
#include "engine/ui/live_registry.h"

namespace kr {

class AudioSource : public Component {
  public:
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;  // 0..1
    bool loop = false;
    // Starts playing each time the source becomes live.
    bool playOnActivate = false;
    // While a source that ducks plays, every duckable one (the music) is turned down.
    bool ducksOthers = false;
    bool duckable = false;

    void setVolume(float v);
    void setLoop(bool on) { loop = on; }
    // From the start, also when already playing. A source that is not live stays silent.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Playback position in seconds of the clip.
    float playbackSeconds() const;

    void onCreate() override;
    void onActivate() override;
    // A sound of a hidden object stops, as nothing would be there to make it.
    void onDeactivate() override { stop(); }

    // Mixer side: adds `frames` interleaved stereo frames at `outRate` to `out`, times a gain
    // gliding from `gain` to `gainEnd` (the same when negative), and advances; a clip that
    // ends without looping stops.
    void mixInto(float* out, int frames, int outRate, float gain, float gainEnd = -1);
    // Moves playback on without sound (no device is mixing).
    void advance(float seconds);

  private:
    double cursor_ = 0;  // in clip samples
    bool playing_ = false;
};

// Keeps playback time when nothing mixes (headless, no device), so one-shots still end.
class AudioSystem : public LiveRegistry<AudioSystem, AudioSource> {
  public:
    using LiveRegistry::LiveRegistry;
    // The mix of this frame was made; the mix is then the clock.
    void noteMixed(uint64_t frame) { mixedFrame_ = frame; }
    void frameUpdate(float seconds) override;
    // The one limiter of the mix; its gain carries over from one mix to the next.
    Limiter& limiter() { return limiter_; }
    // How far the duckable sources are turned down now: 1 not at all.
    float& duckGain() { return duckGain_; }

  private:
    Limiter limiter_;
    float duckGain_ = 1;
    static constexpr uint64_t kNever = ~uint64_t(0);
    uint64_t mixedFrame_ = kNever;
};

}  // namespace kr
