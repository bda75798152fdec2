#pragma once
// A colour gradient over 0..1 from colour keys and separate alpha keys, each blended linearly.
#include <vector>

#include "core/color.h"

namespace kr {

struct ColorKey {
    Color color;
    float time = 0;
};

struct AlphaKey {
    float alpha = 1;
    float time = 0;
};

struct Gradient {
    std::vector<ColorKey> colorKeys{{Color::white(), 0.f}, {Color::white(), 1.f}};
    std::vector<AlphaKey> alphaKeys{{1.f, 0.f}, {1.f, 1.f}};

    // Keys need not be sorted; no keys give white, opaque.
    Color evaluate(float t) const;
    static Gradient twoKeys(Color from, Color to, float alphaFrom = 1, float alphaTo = 1) {
        return {{{from, 0.f}, {to, 1.f}}, {{alphaFrom, 0.f}, {alphaTo, 1.f}}};
    }
};

}  // namespace kr
