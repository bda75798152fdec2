#pragma once
// PNG files from RGBA rows (top first), through stb.
#include <cstdint>
#include <string>
#include <vector>

namespace kr::platform {

// False (and `error`) when the size does not match the data or the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error = nullptr);

}  // namespace kr::platform
