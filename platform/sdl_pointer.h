#pragma once
// SDL mouse and touch events into the engine's primary pointer, in logical pixels: mouse
// button 0 (left) on a desktop, the first finger down on a touch screen.
#include <SDL.h>

#include "core/math.h"
#include "platform/gl_window.h"

namespace kr {
class Pointer;
}

namespace kr::platform {

class SdlPointer {
  public:
    // Where the logical picture lies inside the window, in window coordinates.
    void setView(Viewport windowView, Vec2 logicalSize, int windowWidth, int windowHeight);
    // Feeds `pointer` if the event is the primary pointer's; true if it was a pointer event.
    bool handle(const SDL_Event& e, Pointer& pointer);
    Vec2 toLogical(float windowX, float windowY) const;

  private:
    Viewport view_{0, 0, 540, 960};
    Vec2 logical_{540, 960};
    int windowWidth_ = 540, windowHeight_ = 960;
    SDL_FingerID finger_ = 0;
    bool fingerDown_ = false, mouseDown_ = false;
    Vec2 last_;  // the primary pointer's last position
};

}  // namespace kr::platform
