/*
 * Checks the game's sound from clip to device, mostly without a sound card. The fixture opens an
 * empty scene, tests put sources in it, and mixEngine renders them into a buffer whose samples are
 * compared with sums worked out by hand from constant-level clips. Time moves in two ways, by
 * frames mixed or by engine steps when nothing mixes, and several tests depend on which of them
 * drives playback. The last tests open the real mixer and change SDL_AUDIODRIVER, which is shared
 * by the whole process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_mix.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "platform/audio_mixer.h"

using namespace kr;

namespace {

constexpr int kRate = 44100;

float peak(const std::vector<float>& v) {
    float p = 0;
    // A NaN sample is passed over, because max keeps p when the comparison is false; broken
    // samples therefore need a check of their own.
    for (float s : v) p = std::max(p, std::abs(s));
    return p;
}

// A clip of constant level, easy to reason about in sums.
std::shared_ptr<const AudioClip> flat(float level, int samples) {
    return std::make_shared<AudioClip>(std::vector<float>(size_t(samples), level), kRate);
}

struct AudioFixture : ::testing::Test {
    Engine engine;
    Scene& scene() { return engine.activeScene(); }
    void SetUp() override {
        engine.addScene("sound", [](Scene&) {});
        engine.openScene(0);
    }
    AudioSource& source(std::shared_ptr<const AudioClip> clip, const char* name = "Speaker") {
        auto& s = scene().createObject(name).addComponent<AudioSource>();
        s.clip = std::move(clip);
        return s;
    }
    // The result is interleaved stereo: frame f has its left sample at 2 * f and its right one at
    // 2 * f + 1.
    std::vector<float> mix(int frames) {
        std::vector<float> out(size_t(frames) * 2, 123.f);  // overwritten, not added to
        mixEngine(engine, out.data(), frames, kRate);
        return out;
    }
};

}  // namespace

TEST(AudioClips, AreShortAudibleAndInRange) {
    const std::shared_ptr<const AudioClip> all[] = {
        clips::tap(),       clips::footstepLoop(), clips::kickHit(),  clips::shot(),
        clips::explosion(), clips::coin(),         clips::winSting(), clips::lossSting()};
    for (const auto& c : all) {
        ASSERT_TRUE(c);
        EXPECT_EQ(c->sampleRate(), kRate);
        EXPECT_GT(c->seconds(), 0.02f);
        EXPECT_LT(c->seconds(), 2.f);
        EXPECT_NEAR(peak(c->samples()), 0.8f, 1e-4f);
    }
    // Compares the pointers, not the samples.
    EXPECT_EQ(clips::tap(), clips::tap()) << "made once and shared";
    // The loop point is quiet, so looping does not click.
    const auto& steps = clips::footstepLoop()->samples();
    EXPECT_LT(std::abs(steps.back()), 0.01f);
    EXPECT_LT(std::abs(steps.front()), 0.05f);
}

// Quiet stretches of the music would leave play in silence; a jump at the loop point clicks.
TEST(AudioClips, TheMusicLoopsWholeBarsWithoutGapsOrAClick) {
    auto music = clips::musicLoop();
    ASSERT_TRUE(music);
    // At 112 beats a minute, 16 beats last about 8.57 s.
    EXPECT_NEAR(music->seconds(), 16 * 60.f / 112.f, 0.01f) << "four bars of four beats";
    EXPECT_NEAR(peak(music->samples()), 0.8f, 1e-4f);
    const auto& m = music->samples();
    EXPECT_LT(std::abs(m.back() - m.front()), 0.05f);
    const size_t window = kRate / 4;
    // Takes the RMS level of each full quarter second, 11025 samples. A tail shorter than a window
    // is not measured.
    for (size_t start = 0; start + window <= m.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += double(m[i]) * m[i];
        EXPECT_GT(std::sqrt(sum / window), 0.02) << "quiet at " << float(start) / kRate << " s";
    }
}

TEST_F(AudioFixture, APlayedSourceMixesAndStopSilencesIt) {
    auto& s = source(flat(0.5f, kRate));
    EXPECT_TRUE(peak(mix(256)) == 0.f) << "nothing plays before play()";
    s.play();
    EXPECT_TRUE(s.isPlaying());
    auto out = mix(256);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f) << "both channels";
    // The position moves by the frames mixed: 256 at 44100 Hz is about 5.8 ms.
    EXPECT_NEAR(s.playbackSeconds(), 256.f / kRate, 1e-6f);
    s.stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(peak(mix(256)), 0.f);
}

TEST_F(AudioFixture, OneShotEndsAtTheClipEndAndLoopWraps) {
    auto& once = source(flat(0.25f, 100));
    once.play();
    auto out = mix(150);
    // The clip has 100 samples, so frame 99 is its last and frame 100 the first silent one within
    // the same mix.
    EXPECT_FLOAT_EQ(out[2 * 99], 0.25f);
    EXPECT_EQ(out[2 * 100], 0.f);
    EXPECT_FALSE(once.isPlaying());

    auto& looped = source(flat(0.25f, 100), "Loop");
    looped.loop = true;
    looped.play();
    out = mix(1000);
    EXPECT_TRUE(looped.isPlaying());
    // Frame 999 is the last sample of the tenth pass, so a gap at a wrap that lost the sound would
    // show here.
    EXPECT_FLOAT_EQ(out[2 * 999], 0.25f);

    // Playing again restarts from the beginning.
    once.play();
    mix(60);
    once.play();
    EXPECT_EQ(once.playbackSeconds(), 0.f);
}

TEST_F(AudioFixture, VolumesAndMasterVolumeScaleAndSourcesAdd) {
    auto& a = source(flat(0.4f, kRate));
    auto& b = source(flat(0.2f, kRate), "Other");
    a.setVolume(0.5f);
    a.play();
    b.play();
    struct Case {
        float master;
        float expected;
    };
    // The sources add up to 0.4 * 0.5 + 0.2 = 0.4 before the master volume. A master of 3 gives
    // the same as 1, and NaN counts as silence.
    const Case cases[] = {{1.f, 0.4f}, {0.5f, 0.2f}, {0.f, 0.f}, {NAN, 0.f}, {3.f, 0.4f}};
    for (Case c : cases) {
        SCOPED_TRACE(c.master);
        engine.masterVolume = c.master;
        auto out = mix(64);
        EXPECT_NEAR(out[10], c.expected, 1e-6f);
    }
    // Five mixes of 64 frames use 320 of the clip's 44100 samples, so the end is still far off.
    EXPECT_TRUE(a.isPlaying()) << "silent sources keep their time";
    a.setVolume(-2.f);
    EXPECT_EQ(a.volume, 0.f);
    a.setVolume(7.f);
    EXPECT_EQ(a.volume, 1.f);
}

// Sources that add up past full scale come out under it, without a hard clip: the limiter
// turns down only while the sum is loud, then gives the level back.
TEST_F(AudioFixture, LoudSumsAreLimitedBelowFullScaleAndTheGainComesBack) {
    std::vector<AudioSource*> loud;
    // Three clips of 0.8 add up to 2.4. Each lasts 0.1 s, just the length of the mix below, so
    // they are over when the quiet one starts.
    for (int i = 0; i < 3; ++i) {
        loud.push_back(&source(flat(0.8f, kRate / 10), "Loud"));
        loud.back()->play();
    }
    auto out = mix(kRate / 10);
    EXPECT_LT(peak(out), 0.99f);
    EXPECT_GT(peak(out), 0.85f) << "limited, not muted";
    // The input is constant, so an equal output shows that the gain is right from the first sample
    // and does not waver between blocks.
    for (size_t i = 1; i < out.size(); ++i) ASSERT_NEAR(out[i], out[0], 1e-6f) << i;

    auto& quiet = source(flat(0.3f, kRate), "Quiet");
    quiet.play();
    auto right = mix(64);
    // Bringing 2.4 under 0.99 takes a gain below 0.4125, which would leave the quiet 0.3 at about
    // 0.12.
    EXPECT_LT(right[0], 0.3f * 0.5f) << "just after the loud part the gain is still down";
    // Half a second of the quiet clip's one second, so it is still sounding when the level is
    // measured again.
    mix(kRate / 2);
    EXPECT_NEAR(mix(64)[0], 0.3f, 0.01f) << "and half a second later it is back";
}

// A sting turns the music down while it plays, gliding both ways, and leaves the rest alone.
TEST_F(AudioFixture, ADuckingSourceTurnsTheMusicDownAndBackWithoutAJump) {
    auto& music = source(flat(0.5f, kRate), "Music");
    music.loop = true;
    music.duckable = true;
    music.play();
    auto& other = source(flat(0.1f, kRate * 2), "Steps");
    other.loop = true;
    other.play();
    auto& sting = source(flat(0.f, kRate / 2), "Sting");  // silent: only the others are heard
    sting.ducksOthers = true;
    // Before the sting starts nothing is turned down: 0.5 of music and 0.1 of steps.
    EXPECT_NEAR(mix(64)[0], 0.6f, 1e-6f);
    sting.play();
    std::vector<float> all;
    for (int i = 0; i < 40; ++i) {  // 40 mixes of 1024 frames: about 0.93 s
        auto part = mix(1024);
        all.insert(all.end(), part.begin(), part.end());
    }
    // Compares neighbouring left samples, two apart in the buffer. Turning the music down in one
    // go would show as a step of 0.325.
    float biggestStep = 0;
    for (size_t i = 2; i < all.size(); i += 2)
        biggestStep = std::max(biggestStep, std::abs(all[i] - all[i - 2]));
    EXPECT_LT(biggestStep, 0.001f) << "no click";
    // 0.3 s lies inside the sting's half second. The cast comes before the doubling so that the
    // index stays even, on the left channel.
    const size_t at03 = size_t(0.3f * kRate) * 2;
    // Only the duckable music drops, to 0.35 of its level: 0.175 + 0.1 = 0.275.
    EXPECT_NEAR(all[at03], 0.35f * 0.5f + 0.1f, 1e-3f) << "down while the sting plays";
    EXPECT_FALSE(sting.isPlaying());
    // The last left sample, about 0.43 s after the sting ended, which leaves time to glide back.
    EXPECT_NEAR(all[all.size() - 2], 0.6f, 1e-3f) << "and back once it has ended";
}

// A broken sample must not reach the device nor stick in the limiter's gain.
TEST_F(AudioFixture, ABrokenSampleBecomesSilenceAndTheSoundGoesOn) {
    std::vector<float> samples(64, 0.5f);
    samples[3] = NAN;
    samples[4] = INFINITY;
    source(std::make_shared<AudioClip>(std::move(samples))).play();
    auto out = mix(64);
    for (float v : out) ASSERT_TRUE(std::isfinite(v));
    // The last frame is at full level again, so the two bad samples left no trace in the gain.
    EXPECT_FLOAT_EQ(out[2 * 63], 0.5f);
}

TEST_F(AudioFixture, SourcesFollowTheirObjectsLife) {
    auto& s = source(flat(0.5f, kRate));
    s.object().setActive(false);
    s.play();
    EXPECT_FALSE(s.isPlaying()) << "a hidden source does not start";
    // Set while the object is hidden, so showing it starts the sound without another play().
    s.playOnActivate = true;
    s.object().setActive(true);
    EXPECT_TRUE(s.isPlaying());
    s.object().setActive(false);
    EXPECT_FALSE(s.isPlaying()) << "hiding the object stops its sound";
    EXPECT_EQ(peak(mix(64)), 0.f);
    s.object().setActive(true);
    s.object().destroy();
    // A frame passes after the destroy, and from here the test listens to the mix and no longer
    // touches s.
    engine.step(1.f / 60.f);
    EXPECT_EQ(peak(mix(64)), 0.f);
}

TEST_F(AudioFixture, ClipsOfAnotherRatePlayForTheirOwnLength) {
    auto& s = source(flat(0.5f, 1000));  // 1000 samples at 44.1 kHz
    s.play();
    std::vector<float> out(4000 * 2);
    // Called directly because the fixture's mix() is tied to the clips' own rate.
    mixEngine(engine, out.data(), 4000, 48000);
    int heard = 0;
    for (int f = 0; f < 4000; ++f) heard += out[2 * size_t(f)] > 0;
    // 1000 samples at 44100 Hz fill about 1088 frames at 48000 Hz. The 4000 frames mixed are more
    // than enough to see the end; the margin of 2 allows for rounding.
    EXPECT_NEAR(heard, 1000 * 48000 / 44100, 2);
}

TEST_F(AudioFixture, TheListenerSwitchesSoundOnAndOff) {
    auto& s = source(flat(0.5f, kRate));
    s.loop = true;
    s.play();
    EXPECT_TRUE(listenerOn(engine)) << "a scene without a listener is heard";
    auto& ears = scene().createObject("Camera").addComponent<AudioListener>();
    EXPECT_GT(peak(mix(32)), 0.f);
    ears.setEnabled(false);
    EXPECT_FALSE(listenerOn(engine));
    EXPECT_EQ(peak(mix(32)), 0.f);
    ears.setEnabled(true);
    ears.object().setActive(false);
    EXPECT_EQ(peak(mix(32)), 0.f);
    ears.object().setActive(true);
    EXPECT_GT(peak(mix(32)), 0.f);
    // The source went on playing through the mixes in which the listener was off.
    EXPECT_TRUE(s.isPlaying());
}

TEST_F(AudioFixture, ASourceKeptAcrossLoadsKeepsPlaying) {
    engine.addScene("next", [](Scene&) {});
    auto& s = source(flat(0.5f, kRate));
    s.loop = true;
    s.play();
    // The object is marked before the load is asked for, and a frame runs before the mix is heard.
    engine.keepAcrossLoads(s.object());
    engine.loadScene(1);
    engine.step(1.f / 60.f);
    EXPECT_GT(peak(mix(32)), 0.f);
}

TEST_F(AudioFixture, WithoutAMixerPlaybackFollowsTheFrameClock) {
    auto& once = source(flat(0.5f, kRate / 10));  // 0.1 s
    auto& looped = source(flat(0.5f, kRate / 10), "Loop");
    looped.loop = true;
    once.play();
    looped.play();
    // Five frames make 0.08 s, short of the 0.1 s clip; the two after them make 0.112 s, which
    // ends the one-shot and wraps the loop to 0.012 s.
    for (int i = 0; i < 5; ++i) engine.step(0.016f);
    EXPECT_TRUE(once.isPlaying());
    EXPECT_NEAR(once.playbackSeconds(), 0.08f, 1e-4f);
    for (int i = 0; i < 2; ++i) engine.step(0.016f);
    EXPECT_FALSE(once.isPlaying()) << "a one-shot ends headless too";
    EXPECT_TRUE(looped.isPlaying());
    EXPECT_NEAR(looped.playbackSeconds(), 0.112f - 0.1f, 1e-4f);

    // Once a mix is made each frame, the frames no longer move playback themselves.
    mix(0);
    // Starts again from zero after the empty mix above. Three mixes of 100 frames make about 6.8
    // ms; had the three steps counted as well, it would be some 48 ms more.
    once.play();
    for (int i = 0; i < 3; ++i) {
        engine.step(0.016f);
        mix(100);
    }
    EXPECT_NEAR(once.playbackSeconds(), 300.f / kRate, 1e-6f);
    // A mixer that stops mixing hands the clock back one frame later.
    engine.step(0.016f);
    // The first step still belongs to the last mix and adds nothing; this second one adds its
    // 0.016 s.
    engine.step(0.016f);
    EXPECT_NEAR(once.playbackSeconds(), 300.f / kRate + 0.016f, 1e-5f);
}

// Playing, looping and ending keep time from the clip's length alone; the samples are made
// once, by the first mix that needs them.
TEST_F(AudioFixture, ASynthesisedClipIsMadeOnlyByTheFirstMix) {
    // Counts the calls of the maker, which the clip is given together with its length, so
    // seconds() needs no samples.
    int made = 0;
    auto lazy = std::make_shared<AudioClip>(size_t(kRate / 10), kRate, [&made] {
        ++made;
        return std::vector<float>(size_t(kRate / 10), 0.5f);
    });
    EXPECT_NEAR(lazy->seconds(), 0.1f, 1e-6f);
    auto& once = source(lazy);
    auto& looped = source(lazy, "Loop");
    looped.loop = true;
    once.play();
    looped.play();
    // 0.128 s in all: past the end of the 0.1 s one-shot, and 0.028 s into the loop's second pass.
    for (int i = 0; i < 8; ++i) engine.step(0.016f);
    EXPECT_FALSE(once.isPlaying()) << "a one-shot ends unheard";
    EXPECT_NEAR(looped.playbackSeconds(), 0.128f - 0.1f, 1e-4f);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(lazy->made());
    auto out = mix(64);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    mix(64);
    // Two mixes have used the clip, and still the samples were made a single time.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(lazy->made());
    EXPECT_EQ(lazy->samples().size(), lazy->frames());
}

// The device side with SDL's dummy driver (no sound card needed).
TEST_F(AudioFixture, TheMixerQueuesTheMixAndIsSilentAtZeroVolume) {
    // A driver chosen outside is respected. Otherwise the dummy one stays set for the rest of the
    // process.
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::AudioMixer mixer;
    ASSERT_TRUE(mixer.open());
    EXPECT_TRUE(clips::musicLoop()->made()) << "a device has its sounds made before play";
    auto& s = source(clips::coin());
    s.play();
    mixer.update(engine);
    ASSERT_FALSE(mixer.lastMix().empty());
    EXPECT_GT(peak(mixer.lastMix()), 0.1f);

    s.play();
    engine.masterVolume = 0;
    mixer.close();
    ASSERT_TRUE(mixer.open());
    mixer.update(engine);
    // At zero volume a mix is still made, and it holds zeros; an empty buffer would mean that
    // nothing was mixed.
    ASSERT_FALSE(mixer.lastMix().empty());
    EXPECT_EQ(peak(mixer.lastMix()), 0.f);
    mixer.close();
    mixer.update(engine);  // closed: a no-op, no complaint
    EXPECT_TRUE(mixer.lastMix().empty());
}

TEST_F(AudioFixture, WithNoDeviceTheMixerStaysClosedAndTheGameGoesOn) {
    const char* was = std::getenv("SDL_AUDIODRIVER");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = was ? was : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::AudioMixer mixer;
    EXPECT_FALSE(mixer.open());
    EXPECT_FALSE(mixer.isOpen());
    auto& s = source(clips::shot());
    s.play();
    mixer.update(engine);
    // The update on the closed mixer made no mix, so this half-second frame moves the shot past
    // its end.
    engine.step(0.5f);
    EXPECT_FALSE(s.isPlaying()) << "the frames keep time when nothing mixes";
    // Puts the variable back as it was, unset included, so that later tests do not meet the false
    // driver.
    if (was)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// Nobody chose a driver and the machine may have no sound card: the mixer stays silent
// without the audio libraries printing their errors.
TEST_F(AudioFixture, WithoutAChosenDriverOpeningPrintsNothing) {
    const char* was = std::getenv("SDL_AUDIODRIVER");
    std::string saved = was ? was : "";
    unsetenv("SDL_AUDIODRIVER");
    platform::AudioMixer mixer;
    ::testing::internal::CaptureStderr();
    bool opened = mixer.open();
    mixer.update(engine);
    mixer.close();
    std::string printed = ::testing::internal::GetCapturedStderr();
    // When no driver was set before, the variable is already unset and needs nothing more.
    if (was) setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    // Either outcome of opening passes, as machines differ; the message tells which one it was if
    // something was printed.
    EXPECT_EQ(printed, "") << (opened ? "a device opened" : "no device");
    EXPECT_FALSE(mixer.isOpen());
}
