/*
 * Turns left mouse button and touch events into press, move and release calls on one pointer,
 * converting window positions to logical pixels. setView supplies the mapping, so it has to be
 * called again whenever the picture moves or the window changes size. handle remembers what is
 * held and the last position, which lets a loss of focus end the press where it was.
 */
#include "platform/sdl_pointer.h"

#include "engine/input/pointer.h"

namespace kr::platform {

void SdlPointer::setView(Viewport windowView, Vec2 logicalSize, int windowWidth, int windowHeight) {
    view_ = windowView;
    logical_ = logicalSize;
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
}

Vec2 SdlPointer::toLogical(float x, float y) const {
    // An empty view passes positions through unscaled, which also avoids dividing by zero.
    if (view_.width <= 0 || view_.height <= 0) return {x, y};
    // With a view 270 wide starting at x 100 and a logical width of 540, window x 235 gives 135 *
    // 540 / 270 = 270, the middle. Points outside the view are not clamped.
    return {(x - float(view_.x)) * logical_.x / float(view_.width),
            (y - float(view_.y)) * logical_.y / float(view_.height)};
}

bool SdlPointer::handle(const SDL_Event& e, Pointer& pointer) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches also arrive as synthetic mouse events; the finger path handles those.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return true;
            last_ = toLogical(float(e.button.x), float(e.button.y));
            mouseDown_ = e.type == SDL_MOUSEBUTTONDOWN;
            if (mouseDown_)
                pointer.press(last_);
            else
                pointer.release(last_);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            last_ = toLogical(float(e.motion.x), float(e.motion.y));
            pointer.moveTo(last_);
            return true;
        case SDL_WINDOWEVENT:
            // Focus gone while held (another window, a system dialog): the release would never
            // come, and the hero would run on.
            if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return false;
            if (mouseDown_ || fingerDown_) pointer.release(last_);
            mouseDown_ = fingerDown_ = false;
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL reports finger positions as fractions of the window, so they are scaled to
            // window coordinates first.
            Vec2 at =
                toLogical(e.tfinger.x * float(windowWidth_), e.tfinger.y * float(windowHeight_));
            // A second finger must not move the position that a loss of focus would release at.
            if (!fingerDown_ || e.tfinger.fingerId == finger_) last_ = at;
            if (e.type == SDL_FINGERDOWN) {
                if (fingerDown_) return true;  // only the first finger steers
                fingerDown_ = true;
                finger_ = e.tfinger.fingerId;
                pointer.press(at);
            } else if (fingerDown_ && e.tfinger.fingerId == finger_) {
                if (e.type == SDL_FINGERUP) {
                    fingerDown_ = false;
                    pointer.release(at);
                } else {
                    pointer.moveTo(at);
                }
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace kr::platform
