#pragma once
// Colours as four floats 0..1 and the conversions the themes need.
#include <string_view>

namespace kr {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

Color lerp(Color a, Color b, float t);

// "RRGGBB" or "RRGGBBAA", with any "0x" and "#" removed first. Digits that are not
// hexadecimal read as 0 and a text too short for a pair reads that pair as 0, so stored or
// typed garbage gives a colour instead of a crash.
Color hexToColor(std::string_view hex);

struct Hsv {
    float h = 0, s = 0, v = 0;  // each 0..1
};
Hsv rgbToHsv(Color c);
// Alpha of the result is 1.
Color hsvToRgb(float h, float s, float v);

}  // namespace kr
