#pragma once
// Physics layers 0-31: names, and which layer pairs collide. One table for the process.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kr {

constexpr int kLayerCount = 32;
constexpr uint32_t kAllLayers = 0xffffffffu;
// Bit of a layer in a mask; 0 for numbers outside 0-31.
constexpr uint32_t layerBit(int layer) {
    return layer >= 0 && layer < kLayerCount ? (1u << layer) : 0u;
}

namespace layers {

// Layer 0 is named "Default"; the others start without a name.
void setName(int layer, std::string name);
const std::string& name(int layer);
// The layer with this name, or -1 if none has it.
int nameToLayer(std::string_view name);
// The mask of the named layers; unknown names add nothing.
uint32_t mask(std::initializer_list<std::string_view> names);

// Every pair collides until told otherwise; the table is symmetric.
void setCollision(int a, int b, bool collide);
bool collides(int a, int b);

// Back to the start-up table (names and matrix); for tests and scene tear-down.
void reset();

}  // namespace layers
}  // namespace kr
