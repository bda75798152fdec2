#pragma once
// The SDL window with its OpenGL context, visible on a desktop or offscreen (EGL) without one.
#include <SDL.h>

#include <functional>
#include <string>

#include "platform/display.h"

namespace kr::platform {

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest rectangle of the logical aspect centred in an area (letterboxing).
Viewport fitAspect(int areaWidth, int areaHeight, int logicalWidth, int logicalHeight);

// Vertical sync where the display offers it: adaptive first (a late frame tears instead of
// waiting a whole refresh), then plain; `trySet` asks for a swap interval and says whether it
// took. Returns the interval in use, 0 when neither was offered.
int chooseSwapInterval(const std::function<bool(int interval)>& trySet);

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
    // The last open failed before any window: no video at all (a display that does not answer).
    bool videoUnavailable() const { return videoUnavailable_; }
    // The name of SDL's video driver in use ("x11", "wayland", "offscreen"), empty before open.
    std::string videoDriver() const;
    SDL_Window* window() const { return window_; }
    SDL_GLContext context() const { return context_; }
    void windowSize(int* w, int* h) const;
    void drawableSize(int* w, int* h) const;
    void swap() const { SDL_GL_SwapWindow(window_); }
    // The swap interval chosen at open: 0 (none, or a hidden window), 1 or -1 (adaptive).
    int swapInterval() const { return swapInterval_; }

  private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool ownsVideo_ = false;
    bool videoUnavailable_ = false;
    int swapInterval_ = 0;
};

}  // namespace kr::platform
