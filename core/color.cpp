/*
 * Blends colours, reads them from hexadecimal text and converts them to and from HSV. The
 * functions share no state and take and return plain values. Text is stripped of its prefixes
 * first, then read in pairs of digits.
 */
#include "core/color.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/math.h"

namespace kr {

Color lerp(Color a, Color b, float t) {
    t = clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

namespace {

// Each search restarts at the front, so a match formed by an erase goes too: "00xx" becomes "0x",
// then nothing. An empty `what` would loop forever.
void removeAll(std::string& s, std::string_view what) {
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

float pairAt(const std::string& s, size_t at) {
    if (at + 1 >= s.size()) return 0.f;
    return float(hexDigit(s[at]) * 16 + hexDigit(s[at + 1])) / 255.f;
}

}  // namespace

Color hexToColor(std::string_view hex) {
    std::string s(hex);
    removeAll(s, "0x");
    removeAll(s, "#");
    Color c{pairAt(s, 0), pairAt(s, 2), pairAt(s, 4), 1.f};
    // Only exactly eight digits carry alpha; seven or nine leave it at 1.
    if (s.size() == 8) c.a = pairAt(s, 6);
    return c;
}

Hsv rgbToHsv(Color c) {
    float mx = std::max({c.r, c.g, c.b});
    float mn = std::min({c.r, c.g, c.b});
    float d = mx - mn;
    Hsv out;
    out.v = mx;
    out.s = mx > 0 ? d / mx : 0.f;
    if (d <= 0) return out;
    float h;
    // Red with more blue than green would give a negative hue, hence the 6: magenta (1, 0, 1)
    // gives -1 + 6 = 5, stored as 5/6.
    if (mx == c.r)
        h = (c.g - c.b) / d + (c.g < c.b ? 6.f : 0.f);
    else if (mx == c.g)
        h = (c.b - c.r) / d + 2.f;
    else
        h = (c.r - c.g) / d + 4.f;
    out.h = h / 6.f;
    return out;
}

Color hsvToRgb(float h, float s, float v) {
    h = h - std::floor(h);
    s = clamp01(s);
    float f6 = h * 6.f;
    // A tiny negative hue can round to exactly 1 above, making f6 6; the remainder brings it back
    // to sector 0.
    int sector = int(f6) % 6;
    float f = f6 - std::floor(f6);
    float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    switch (sector) {
        case 0:
            return {v, t, p, 1};
        case 1:
            return {q, v, p, 1};
        case 2:
            return {p, v, t, 1};
        case 3:
            return {p, q, v, 1};
        case 4:
            return {t, p, v, 1};
        default:
            return {v, p, q, 1};
    }
}

}  // namespace kr
