#pragma once
// Whether there is a display to open a window on, without SDL's headers (the program's
// commands ask before they start a loop).

namespace kr::platform {

// Without a display (no DISPLAY or WAYLAND_DISPLAY) or when `offscreen` is asked for, selects
// SDL's offscreen video driver, unless SDL_VIDEODRIVER is already set.
void chooseVideoDriver(bool offscreen);

// Whether a window can be shown: a desktop display (DISPLAY or WAYLAND_DISPLAY), or a video
// driver chosen by hand (SDL_VIDEODRIVER).
bool displayAvailable();

// What the game says, in one line, when it is asked for a window without a display.
inline constexpr const char* kNoDisplayMessage =
    "kickrun: no display to show the game on; without one, try 'kickrun --headless play "
    "--autoplay' (the built-in player), 'kickrun screenshot FILE' (a picture) or the web build "
    "in a browser";

}  // namespace kr::platform
