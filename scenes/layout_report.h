#pragma once
// The level inspector: loads the real level scene for a level number (in a throwaway memory
// store, without a window) and describes what its build placed, as one JSON object.
#include <cstdint>
#include <optional>
#include <string>

namespace kr {

// The layout that loading level `level` builds, read from the built objects before any frame.
std::string levelLayoutJson(int32_t level);

// The highest level a command line can ask for: its win must still store one more. A store
// may hold 2147483647 (the win there keeps it), and that level plays too.
inline constexpr int32_t kHighestLevelNumber = 2147483646;

// A level number as every command accepts it: a whole decimal number from 0 to
// kHighestLevelNumber.
std::optional<int32_t> parseLevelNumber(const std::string& text);

}  // namespace kr
