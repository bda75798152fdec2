#pragma once

namespace kr {

// Keeps the summed mix under full scale: a peak above the threshold turns the gain down at
// once (the loud sample itself already comes out at the threshold), and the gain creeps back
// over the release time. Below the threshold it changes nothing.
class Limiter {
  public:
    static constexpr float kThreshold = 0.9f;
    static constexpr float kReleaseSeconds = 0.15f;

    // Limits `frames` interleaved stereo frames in place; anything not finite becomes silence.
    void process(float* stereo, int frames, int rate);
    float gain() const { return gain_; }

  private:
    float gain_ = 1;
};

}  // namespace kr
