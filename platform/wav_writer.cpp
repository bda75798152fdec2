/*
 * Streams 16-bit stereo sound to a WAV file. open writes a header with zero sizes, write converts
 * and appends frames while counting them, and close goes back to put the final sizes in. Write
 * errors are kept in failed_ and reported by close. AudioRecorder turns the length of each engine
 * step into a whole number of frames, mixes them and passes them to a writer it refers to but does
 * not own.
 */
#include "platform/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_mix.h"
#include "engine/scene/engine.h"

namespace kr::platform {

namespace {

constexpr int kChannels = 2;
constexpr int kBytesPerSample = 2;
constexpr long kHeaderBytes = 44;

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Lowest byte first, as RIFF requires: 0x12345678 is stored as 78 56 34 12.
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The RIFF header for `dataBytes` of samples.
void header(uint8_t* h, int rate, uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is the other 36 of the header plus the
    // samples.
    put32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, kChannels);
    put32(h + 24, uint32_t(rate));
    put32(h + 28, uint32_t(rate * kChannels * kBytesPerSample));
    put16(h + 32, kChannels * kBytesPerSample);
    put16(h + 34, 8 * kBytesPerSample);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataBytes);
}

}  // namespace

bool WavWriter::open(const std::string& path, int sampleRate, std::string* error) {
    // A recording still open is completed before its handle is replaced.
    close(nullptr);
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    rate_ = sampleRate;
    frames_ = 0;
    failed_ = false;
    uint8_t h[kHeaderBytes];
    header(h, rate_, 0);  // sizes are filled in at close
    failed_ = std::fwrite(h, 1, sizeof h, file_) != sizeof h;
    return true;
}

void WavWriter::write(const float* stereo, int frames) {
    if (!file_ || frames <= 0) return;
    buffer_.resize(size_t(frames) * kChannels);
    for (size_t i = 0; i < buffer_.size(); ++i) {
        const float v = std::isfinite(stereo[i]) ? std::clamp(stereo[i], -1.f, 1.f) : 0.f;
        // Scaling by 32767 maps -1 and 1 to -32767 and 32767, so the result fits in 16 bits.
        const int16_t s = int16_t(std::lround(v * 32767.f));
        // Little-endian whatever the machine.
        uint8_t* b = reinterpret_cast<uint8_t*>(&buffer_[i]);
        put16(b, uint16_t(s));
    }
    const size_t n = buffer_.size();
    if (std::fwrite(buffer_.data(), sizeof(int16_t), n, file_) != n) failed_ = true;
    frames_ += uint64_t(frames);
}

bool WavWriter::close(std::string* error) {
    // Nothing open counts as success, so the destructor may follow an explicit close.
    if (!file_) return true;
    const uint64_t bytes = frames_ * kChannels * kBytesPerSample;
    // A RIFF file counts in 32 bits; a longer run keeps its sound but says the largest size.
    const uint32_t dataBytes = uint32_t(std::min<uint64_t>(bytes, 0xFFFFFFFFu - 36));
    uint8_t h[kHeaderBytes];
    header(h, rate_, dataBytes);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h)
        failed_ = true;
    // fclose flushes what stdio still holds, so a full disk may show up only here.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    if (failed_ && error) *error = "the sound file could not be written completely";
    return !failed_;
}

void AudioRecorder::afterStep() {
    // The fraction is carried over so the recording does not drift from the run. At 44100 Hz a
    // step of 0.016 s owes 705.6 frames: 705 are mixed now, and the next such step owes 706.2 and
    // gets 706.
    owed_ += double(engine_.time.unscaledFrameTime()) * rate_;
    const int frames = int(owed_);
    owed_ -= frames;
    if (frames <= 0) return;
    mix_.resize(size_t(frames) * 2);
    mixEngine(engine_, mix_.data(), frames, rate_);
    writer_.write(mix_.data(), frames);
}

}  // namespace kr::platform
