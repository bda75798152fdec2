#pragma once
// The main loops: a window (or an offscreen one) stepping the engine with real, capped time,
// and a headless loop with a fixed frame time that replays exactly.
#include <functional>
#include <string>

namespace kr {
class Engine;
}

namespace kr::platform {

struct WindowOptions {
    std::string title = "Kickrun";
    int width = 540,
        height = 960;            // the window's first size; the logical size is Engine::screenSize
    bool offscreen = false;      // no visible window (screenshots, servers)
    int frames = -1;             // stop after this many frames; -1 runs until the window closes
    float fixedFrameTime = 0;    // > 0: every frame steps this long (exact replay)
    int samples = 4;             // multisampling of the picture (smooth edges); 0 = off
    bool audio = true;           // open the audio device (the game runs silent without one)
    std::string screenshotPath;  // when set, the last frame is written there as a PNG
    // Called before each frame's events are read, with the frame's number from 0 (scripted
    // input for screenshots and tests).
    std::function<void(int frame, Engine& engine)> beforeFrame;
};

// Runs until the window closes (or `frames` have run). Returns the process exit code; a
// failure to open the window or write the screenshot is reported on stderr.
int runWindow(Engine& engine, const WindowOptions& options);

// Whether the loop draws this frame: a fixed-time offscreen run draws only its last one, and
// while the game holds its picture (a hit-stop) the one on screen stays.
bool drawsFrame(const WindowOptions& options, bool isLast, bool pictureHeld);

// Steps the engine `frames` times with `frameTime` seconds each, no window, no audio.
void runHeadless(Engine& engine, int frames, float frameTime = 1.f / 60.f);

// Longest real frame the engine is stepped with; a stall (a dragged window, a breakpoint)
// must not become one huge step.
constexpr float kMaxFrameTime = 0.1f;

}  // namespace kr::platform
