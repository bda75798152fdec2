#pragma once
// The level inspector: loads the real level scene for a level number (in a throwaway memory
// store, without a window) and describes what its build placed, as one JSON object.
#include <cstdint>
#include <optional>
#include <string>

namespace kr {

// The layout that loading level `level` builds, read from the built objects before any frame.
std::string levelLayoutJson(int32_t level);

// A level number as the inspector accepts it: a whole decimal number from 0 to 2147483646.
std::optional<int32_t> parseLevelNumber(const std::string& text);

}  // namespace kr
