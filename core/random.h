#pragma once
// The one uniform random source for things that may differ between plays (never layouts).
#include <cstdint>
#include <random>

namespace kr {

class Random {
  public:
    explicit Random(uint32_t seed = std::random_device{}()) : gen_(seed) {}
    void seed(uint32_t s) { gen_.seed(s); }
    // Integer in [min, max); max <= min gives min.
    int range(int min, int max) {
        if (max <= min) return min;
        return std::uniform_int_distribution<int>(min, max - 1)(gen_);
    }
    // Float in [min, max], either order.
    float range(float min, float max) {
        if (max < min) std::swap(min, max);
        return min + (max - min) * value();
    }
    // Float in [0, 1].
    float value() { return float(gen_() >> 8) / float((1u << 24) - 1); }

  private:
    std::mt19937 gen_;
};

}  // namespace kr
