// The sound file of a run: its header, its samples, and what a disk that refuses it gets.
#include "platform/wav_writer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/scene/engine.h"
#include "tests/platform/wav_file.h"
#include "tests/services/temp_dir.h"

using namespace kr;

TEST(WavWriter, WritesAReadableStereoFileWithClampedSamples) {
    test::TempDir dir;
    platform::WavWriter wav;
    std::string error;
    ASSERT_TRUE(wav.open(dir.file("run.wav"), 22050, &error)) << error;
    const float frames[] = {0.f, 0.5f, -0.5f, 1.f, 2.f, -3.f, NAN, 0.25f};
    wav.write(frames, 2);
    wav.write(frames + 4, 2);
    EXPECT_EQ(wav.framesWritten(), 4u);
    ASSERT_TRUE(wav.close(&error)) << error;

    test::WavFile w = test::readWav(dir.file("run.wav"));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 22050);
    ASSERT_EQ(w.frames(), 4u);
    const float expected[] = {0.f, 0.5f, -0.5f, 1.f, 1.f, -1.f, 0.f, 0.25f};
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(w.samples[i], expected[i], 1.f / 32767) << i;
}

TEST(WavWriter, AFolderThatIsNotThereIsAMessage) {
    test::TempDir dir;
    platform::WavWriter wav;
    std::string error;
    EXPECT_FALSE(wav.open(dir.file("no/such/run.wav"), 44100, &error));
    EXPECT_NE(error.find("no/such/run.wav"), std::string::npos) << error;
    EXPECT_FALSE(wav.isOpen());
    const float f[2] = {0.1f, 0.1f};
    wav.write(f, 1);  // closed: nothing happens
    EXPECT_TRUE(wav.close(&error));
}

// The recorder mixes exactly the frames' real time, also for frame lengths that do not divide
// into whole samples, and slow motion does not slow the sound.
TEST(AudioRecorder, RecordsTheRunsRealTimeOfSound) {
    test::TempDir dir;
    Engine engine;
    engine.addScene("sound", [](Scene& s) {
        auto& a = s.createObject("Hum").addComponent<AudioSource>();
        a.clip = std::make_shared<AudioClip>(std::vector<float>(441, 0.25f));
        a.loop = true;
        a.playOnActivate = true;
    });
    engine.openScene(0);
    platform::WavWriter wav;
    ASSERT_TRUE(wav.open(dir.file("hum.wav"), 44100, nullptr));
    platform::AudioRecorder recorder(engine, wav);
    engine.time.timeScale = 0.15f;
    for (int i = 0; i < 90; ++i) {
        engine.step(1.f / 60.f);
        recorder.afterStep();
    }
    ASSERT_TRUE(wav.close(nullptr));
    test::WavFile w = test::readWav(dir.file("hum.wav"));
    ASSERT_TRUE(w.ok);
    EXPECT_NEAR(double(w.frames()), 1.5 * 44100, 1.0);
    for (float v : w.samples) ASSERT_NEAR(v, 0.25f, 1e-3f);
}
