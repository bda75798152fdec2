#pragma once
// The SDL window with its OpenGL context, visible on a desktop or offscreen (EGL) without one.
#include <SDL.h>

#include <string>

namespace kr::platform {

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest rectangle of the logical aspect centred in an area (letterboxing).
Viewport fitAspect(int areaWidth, int areaHeight, int logicalWidth, int logicalHeight);

// Without a display (no DISPLAY or WAYLAND_DISPLAY) or when `offscreen` is asked for, selects
// SDL's offscreen video driver, unless SDL_VIDEODRIVER is already set.
void chooseVideoDriver(bool offscreen);

class GlWindow {
  public:
    GlWindow() = default;
    GlWindow(const GlWindow&) = delete;
    ~GlWindow() { close(); }

    // Initialises SDL video, opens the window and makes a GL 3.3 core context current (GLES
    // 3.0 when core is not offered). False with `error` on failure.
    bool open(const std::string& title, int width, int height, bool hidden, std::string* error);
    void close();
    bool isOpen() const { return window_ != nullptr; }
    SDL_Window* window() const { return window_; }
    SDL_GLContext context() const { return context_; }
    void windowSize(int* w, int* h) const;
    void drawableSize(int* w, int* h) const;
    void swap() const { SDL_GL_SwapWindow(window_); }

  private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool ownsVideo_ = false;
};

}  // namespace kr::platform
