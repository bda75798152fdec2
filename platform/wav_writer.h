#pragma once
// Writes the game's mixed sound as a WAV file (16-bit PCM, interleaved stereo), streamed as it
// is made, for sound work and tests.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kr {
class Engine;
}

namespace kr::platform {

class WavWriter {
  public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    ~WavWriter() { close(nullptr); }

    // False with `error` when the file cannot be created.
    bool open(const std::string& path, int sampleRate, std::string* error);
    // Appends interleaved stereo frames in -1..1; values outside are clamped.
    void write(const float* stereo, int frames);
    // Fills in the sizes and closes; false with `error` when the disk refused anything.
    bool close(std::string* error);
    bool isOpen() const { return file_ != nullptr; }
    uint64_t framesWritten() const { return frames_; }

  private:
    FILE* file_ = nullptr;
    int rate_ = 44100;
    uint64_t frames_ = 0;
    bool failed_ = false;
    std::vector<int16_t> buffer_;
};

// Mixes the engine after each of its frames for the frame's real length and hands the sound
// to a writer: the run as it would have been heard.
class AudioRecorder {
  public:
    AudioRecorder(Engine& engine, WavWriter& writer, int sampleRate = 44100)
        : engine_(engine), writer_(writer), rate_(sampleRate) {}
    // Call after every Engine::step.
    void afterStep();

  private:
    Engine& engine_;
    WavWriter& writer_;
    int rate_;
    double owed_ = 0;  // frames of sound the last steps still owe, below one
    std::vector<float> mix_;
};

}  // namespace kr::platform
