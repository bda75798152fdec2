/*
 * Checks that the buffer holds exactly four bytes per pixel, 16 for a 2 by 2 picture, before stb
 * walks it as rows of width * 4 bytes without padding.
 */
#include "platform/png_writer.h"

#include <stb/stb_image_write.h>

namespace kr::platform {

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error) {
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        if (error) *error = "picture size does not match its pixels";
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace kr::platform
