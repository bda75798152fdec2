/*
 * Evaluates a gradient by finding the nearest key on each side of a time in one pass over unsorted
 * keys, separately for colour and alpha.
 */
#include "engine/render/gradient.h"

#include <algorithm>

namespace kr {

namespace {

Color blend(Color a, Color b, float f) { return lerp(a, b, f); }
float blend(float a, float b, float f) { return a + (b - a) * f; }

// Linear blend between the two keys around t; the end keys hold beyond the ends.
template <class Key, class Value, class Get>
Value sample(const std::vector<Key>& keys, float t, Value fallback, Get get) {
    if (keys.empty()) return fallback;
    const Key* lo = nullptr;
    const Key* hi = nullptr;
    for (const Key& k : keys) {
        // Of keys sharing a time, the last listed wins below and the first above, so two keys at
        // one time make a hard step.
        if (k.time <= t && (!lo || k.time >= lo->time)) lo = &k;
        if (k.time >= t && (!hi || k.time < hi->time)) hi = &k;
    }
    if (!lo) return get(*hi);
    if (!hi) return get(*lo);
    float span = hi->time - lo->time;
    float f = span > 1e-6f ? (t - lo->time) / span : 0.f;
    return blend(get(*lo), get(*hi), f);
}

}  // namespace

Color Gradient::evaluate(float t) const {
    Color c = sample(colorKeys, t, Color::white(), [](const ColorKey& k) { return k.color; });
    // Replaces whatever alpha the colour keys carried.
    c.a = sample(alphaKeys, t, 1.f, [](const AlphaKey& k) { return k.alpha; });
    return c;
}

}  // namespace kr
