#pragma once
// Draws the live UI widgets of the active and kept scenes with Dear ImGui. Presses are not
// handled here (the engine's UI system does that), so headless runs behave the same.
#include <SDL.h>

namespace kr {
class Engine;
}

namespace kr::platform {

class UiRenderer {
  public:
    UiRenderer() = default;
    UiRenderer(const UiRenderer&) = delete;
    ~UiRenderer() { shutdown(); }

    // Needs the window's GL context current. False if ImGui's GL side cannot start.
    bool init(SDL_Window* window, void* glContext);
    // Draws over whatever is in the framebuffer; the logical screen (Engine::screenSize) is
    // fitted into the drawable keeping its aspect, centred, as the scene is.
    void draw(Engine& engine, int drawableWidth, int drawableHeight);
    void shutdown();
    bool ready() const { return ready_; }

  private:
    bool ready_ = false;
    void* context_ = nullptr;  // ImGuiContext*
    void* font_ = nullptr;     // ImFont*
};

}  // namespace kr::platform
