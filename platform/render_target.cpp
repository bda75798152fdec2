/*
 * Keeps an offscreen framebuffer in GL renderbuffers, plus a second single-sampled one when
 * multisampling is on. resize must succeed before the drawing and reading calls have anything to
 * work on. After that bind directs drawing here, while blitTo and readPixels both go through
 * readable, which resolves the samples first when there are any. The GL context that made the
 * objects must be current for these calls, destroy included, and they change framebuffer bindings
 * without restoring the caller's.
 */
#include "platform/render_target.h"

#include <algorithm>
#include <cstring>

namespace kr::platform {

bool RenderTarget::resize(int width, int height, int samples) {
    if (width <= 0 || height <= 0) return false;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Clamped before the comparison below: asking for 8 where the driver allows 4 stores 4, so the
    // same request next time matches and does not reallocate. Counts of 0 and 1 both mean no
    // multisampling.
    samples = samples > 1 ? std::min(samples, int(maxSamples)) : 0;
    if (fbo_ && width == width_ && height == height_ && samples == samples_) return true;
    destroy();
    width_ = width;
    height_ = height;
    samples_ = samples;
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    // With 0 samples this allocates ordinary storage, so one path serves both cases. Colour and
    // depth must share a sample count or the framebuffer is incomplete.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // glReadPixels cannot read multisampled storage, so a plain colour buffer of the same size
    // receives the resolved picture.
    if (ok && samples_ > 0) {
        glGenFramebuffers(1, &resolveFbo_);
        glGenRenderbuffers(1, &resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  resolveColor_);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // This also zeroes the stored size, so a later resize with the same arguments tries again
    // instead of returning early.
    if (!ok) destroy();
    return ok;
}

GLuint RenderTarget::readable() const {
    if (!samples_) return fbo_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // A resolving blit needs rectangles of equal size, so any scaling is left to the second blit
    // in blitTo.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    return resolveFbo_;
}

void RenderTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }

void RenderTarget::blitTo(GLuint fbo, int x, int y, int width, int height) const {
    GLuint source = readable();
    // readable may have changed both bindings while resolving, so they are set only after it
    // returns.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, width_, height_, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                      width == width_ && height == height_ ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> RenderTarget::readPixels() const {
    std::vector<uint8_t> pixels(size_t(width_) * size_t(height_) * 4);
    if (!fbo_) return pixels;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readable());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL rows start at the bottom.
    const size_t row = size_t(width_) * 4;
    std::vector<uint8_t> tmp(row);
    // Swaps rows from the outside in; with a height of 5, y takes 0 and 1 and the middle row stays
    // put.
    for (int y = 0; y < height_ / 2; ++y) {
        uint8_t* a = pixels.data() + size_t(y) * row;
        uint8_t* b = pixels.data() + size_t(height_ - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return pixels;
}

void RenderTarget::destroy() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
    fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = 0;
    width_ = height_ = samples_ = 0;
}

}  // namespace kr::platform
