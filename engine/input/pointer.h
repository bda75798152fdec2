#pragma once
// The primary pointer: the first touch on a phone, mouse button 0 on the desktop, or a script.
#include <vector>

#include "core/math.h"

namespace kr {

class Pointer {
  public:
    // State for the current frame.
    bool pressed() const { return pressed_; }    // went down this frame
    bool released() const { return released_; }  // went up this frame
    bool held() const { return held_; }
    Vec2 position() const { return position_; }  // screen pixels, origin top left

    // Fed by the platform or a script; applied at the start of the next frame.
    void press(Vec2 at) { events_.push_back({Kind::Down, at}); }
    void moveTo(Vec2 at) { events_.push_back({Kind::Move, at}); }
    void release(Vec2 at) { events_.push_back({Kind::Up, at}); }
    void beginFrame();

  private:
    enum class Kind { Down, Move, Up };
    struct Event {
        Kind kind;
        Vec2 at;
    };
    std::vector<Event> events_;
    bool pressed_ = false, released_ = false, held_ = false;
    Vec2 position_;
};

}  // namespace kr
