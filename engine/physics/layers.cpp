/*
 * Keeps one process-wide table of layer names and a 32 by 32 bit matrix of which layers meet,
 * created on first use. Layer numbers out of range are tolerated: writes with them do nothing, and
 * reads give an empty name or false.
 */
#include "engine/physics/layers.h"

#include <array>

namespace kr::layers {
namespace {

struct Table {
    std::array<std::string, kLayerCount> names;
    std::array<uint32_t, kLayerCount> matrix;
    Table() { clear(); }
    void clear() {
        for (auto& n : names) n.clear();
        names[0] = "Default";
        matrix.fill(kAllLayers);
    }
};

Table& table() {
    static Table t;
    return t;
}

bool valid(int layer) { return layer >= 0 && layer < kLayerCount; }

}  // namespace

void setName(int layer, std::string n) {
    if (valid(layer)) table().names[size_t(layer)] = std::move(n);
}

const std::string& name(int layer) {
    static const std::string none;
    return valid(layer) ? table().names[size_t(layer)] : none;
}

int nameToLayer(std::string_view n) {
    // Unnamed layers hold an empty string, so without this check an empty name would match the
    // first of them.
    if (n.empty()) return -1;
    auto& names = table().names;
    for (int i = 0; i < kLayerCount; ++i)
        if (names[size_t(i)] == n) return i;
    return -1;
}

uint32_t mask(std::initializer_list<std::string_view> names) {
    uint32_t m = 0;
    for (auto n : names) m |= layerBit(nameToLayer(n));
    return m;
}

void setCollision(int a, int b, bool collide) {
    if (!valid(a) || !valid(b)) return;
    auto& m = table().matrix;
    if (collide) {
        // Both rows are written, so collides(a, b) and collides(b, a) agree.
        m[size_t(a)] |= layerBit(b);
        m[size_t(b)] |= layerBit(a);
    } else {
        m[size_t(a)] &= ~layerBit(b);
        m[size_t(b)] &= ~layerBit(a);
    }
}

bool collides(int a, int b) {
    if (!valid(a) || !valid(b)) return false;
    return (table().matrix[size_t(a)] & layerBit(b)) != 0;
}

void reset() { table().clear(); }

}  // namespace kr::layers
