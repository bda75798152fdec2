/*
 * Loads a whole file, checks its header at the fixed offsets of a plain 44-byte layout and turns
 * the samples into floats; `ok` stays false on a mismatch, so test it before using the rest.
 */
#pragma once
// Reads back the WAV files the game writes: 16-bit PCM, interleaved.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/services/temp_dir.h"

namespace kr::test {

struct WavFile {
    bool ok = false;
    int channels = 0, rate = 0, bits = 0;
    uint32_t declaredBytes = 0;
    std::vector<float> samples;  // interleaved, -1..1
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

inline WavFile readWav(const std::string& path) {
    WavFile w;
    const std::string b = readFile(path);
    auto u16 = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The size test comes first because the later ones index into the header.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        b.compare(36, 4, "data") != 0 || u16(20) != 1)
        return w;
    w.channels = int(u16(22));
    w.rate = int(u32(24));
    w.bits = int(u16(34));
    w.declaredBytes = u32(40);
    // Both stored sizes must agree with the real length: 16 data bytes need 52 in the RIFF field.
    if (w.bits != 16 || w.declaredBytes != b.size() - 44 || u32(4) != 36 + w.declaredBytes)
        return w;
    for (size_t at = 44; at + 1 < b.size(); at += 2)
        w.samples.push_back(float(int16_t(uint16_t(u16(at)))) / 32767.f);
    w.ok = true;
    return w;
}

}  // namespace kr::test
