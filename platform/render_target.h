#pragma once
// An offscreen colour + depth framebuffer. The game draws its 3D view and UI into one of the
// letterboxed size, then blits it to the window; screenshots and tests read it back.
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

namespace kr::platform {

class RenderTarget {
  public:
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    ~RenderTarget() { destroy(); }

    // (Re)allocates when the size or sample count changes; false if the framebuffer is
    // incomplete. samples > 1 draws multisampled (smooth edges) and resolves on read.
    bool resize(int width, int height, int samples = 0);
    void bind() const;
    // Copies the picture into framebuffer `fbo` at the given rectangle (bottom-left origin).
    void blitTo(GLuint fbo, int x, int y, int width, int height) const;
    // RGBA bytes, rows from the top.
    std::vector<uint8_t> readPixels() const;
    int width() const { return width_; }
    int height() const { return height_; }
    void destroy();

  private:
    // The framebuffer pixels are read from: the resolved copy when multisampled.
    GLuint readable() const;

    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    GLuint resolveFbo_ = 0, resolveColor_ = 0;
    int width_ = 0, height_ = 0, samples_ = 0;
};

}  // namespace kr::platform
