#include "platform/game_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/scene/engine.h"
#include "platform/audio_mixer.h"
#include "platform/display.h"
#include "platform/gl_renderer.h"
#include "platform/gl_window.h"
#include "platform/png_writer.h"
#include "platform/render_target.h"
#include "platform/sdl_pointer.h"
#include "platform/ui_renderer.h"
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "platform/web_page.h"
#endif

namespace kr::platform {

void runHeadless(Engine& engine, int frames, float frameTime) {
    for (int i = 0; i < frames; ++i) engine.step(frameTime);
}

namespace {

using Clock = std::chrono::steady_clock;

bool isQuit(const SDL_Event& e) {
    return e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) ||
           (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
}

// Draws one frame into the target and shows it; on the last frame (`code` set) also writes
// the screenshot, reporting a failure through `code`.
void present(Engine& engine, GlRenderer& renderer, UiRenderer& ui, bool uiReady,
             RenderTarget& target, GlWindow& window, Viewport view, int dw, int dh,
             const WindowOptions& options, int* code) {
    target.bind();
    renderer.render(engine, view.width, view.height);
    if (uiReady) ui.draw(engine, view.width, view.height);
    if (code && !options.screenshotPath.empty()) {
        std::string error;
        if (!writePng(options.screenshotPath, target.width(), target.height(), target.readPixels(),
                      &error)) {
            std::fprintf(stderr, "kickrun: %s\n", error.c_str());
            *code = 1;
        }
    }
    if (!options.offscreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, dw, dh);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        target.blitTo(0, view.x, view.y, view.width, view.height);
        window.swap();
    }
}

}  // namespace

bool drawsFrame(const WindowOptions& options, bool isLast, bool pictureHeld) {
    // A fixed-time offscreen run only needs its final picture.
    if (options.offscreen && options.fixedFrameTime > 0) return isLast;
    // A hit-stop keeps the last picture on screen; a screenshot still gets its frame.
    if (isLast && !options.screenshotPath.empty()) return true;
    return !pictureHeld;
}

namespace {

// Everything one window run needs between frames: the browser calls frame() from its own
// loop, the desktop from a plain one.
struct WindowLoop {
    Engine& engine;
    const WindowOptions& options;
    GlWindow window;
    GlRenderer renderer;
    UiRenderer ui;
    bool uiReady = false;
    AudioMixer mixer;
    bool audioOpen = false;
    RenderTarget target;
    SdlPointer pointer;
    int logicalW = 0, logicalH = 0;
    int code = 0, frame = 0;
    Clock::time_point last = Clock::now(), now = last;

    WindowLoop(Engine& e, const WindowOptions& o) : engine(e), options(o) {}

    // False with a message when the window or renderer cannot start.
    bool open() {
        chooseVideoDriver(options.offscreen);
        const char* chosen = std::getenv("SDL_VIDEODRIVER");
        const bool driverChosen = chosen && *chosen;
        std::string error;
        const bool opened =
            window.open(options.title, options.width, options.height, options.offscreen, &error);
        // A display that is named but does not answer is no display either: video does not
        // start, or SDL quietly falls back to drawing offscreen where nobody sees it.
        if (!options.offscreen && !driverChosen &&
            (opened ? window.videoDriver() == "offscreen" : window.videoUnavailable())) {
            window.close();
            std::fprintf(stderr, "%s\n", kNoDisplayMessage);
            code = 2;
            return false;
        }
        if (!opened) {
            std::fprintf(stderr, "kickrun: %s\n", error.c_str());
            code = 1;
            return false;
        }
        if (!renderer.init(&error)) {
            std::fprintf(stderr, "kickrun: renderer: %s\n", error.c_str());
            code = 1;
            return false;
        }
        uiReady = ui.init(window.window(), window.context());
        audioOpen = options.audio && mixer.open();
        logicalW = int(engine.screenSize.x);
        logicalH = int(engine.screenSize.y);
        last = Clock::now();
        return true;
    }

    // One frame: events, a step, the picture. False once the run is over.
    bool step() {
        if (options.frames >= 0 && frame >= options.frames) return false;
        int ww = 0, wh = 0, dw = 0, dh = 0;
        window.windowSize(&ww, &wh);
        window.drawableSize(&dw, &dh);
        pointer.setView(fitAspect(ww, wh, logicalW, logicalH), engine.screenSize, ww, wh);

        if (options.beforeFrame) options.beforeFrame(frame, engine);
        bool running = true;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (isQuit(e)) running = false;
            pointer.handle(e, engine.pointer);
        }
        if (!running) return false;

        now = Clock::now();
        float real = std::chrono::duration<float>(now - last).count();
        last = now;
        float dt =
            options.fixedFrameTime > 0 ? options.fixedFrameTime : clamp(real, 0.f, kMaxFrameTime);
        engine.step(dt);
        if (audioOpen) mixer.update(engine);
        bool isLast = options.frames >= 0 && frame + 1 == options.frames;
        bool draw = drawsFrame(options, isLast, engine.time.pictureHeld());
        Viewport view = fitAspect(dw, dh, logicalW, logicalH);
        // Minimised: nothing to draw into, but the cap still rests the loop.
        if (draw && target.resize(view.width, view.height, options.samples))
            present(engine, renderer, ui, uiReady, target, window, view, dw, dh, options,
                    isLast ? &code : nullptr);
        ++frame;
        return true;
    }

    void close() {
        if (audioOpen) mixer.close();
        if (uiReady) ui.shutdown();
        target.destroy();
        renderer.shutdown();
        window.close();
    }
};

}  // namespace

#ifdef __EMSCRIPTEN__
// The browser owns the loop: it calls a frame per animation frame (none while the tab is
// hidden, which pauses the game) and this function never returns to its caller.
int runWindow(Engine& engine, const WindowOptions& options) {
    auto* loop = new WindowLoop(engine, *new WindowOptions(options));  // lives with the page
    if (!loop->open()) return loop->code;
    web::pageStarted(engine);
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* l = static_cast<WindowLoop*>(arg);
            if (!l->step()) {
                emscripten_cancel_main_loop();
                l->close();
            }
            web::frameDone(l->engine);
        },
        loop, 0, 1);
    return 0;
}
#else
int runWindow(Engine& engine, const WindowOptions& options) {
    WindowLoop loop(engine, options);
    if (!loop.open()) return loop.code;
    while (loop.step()) {
        // The cap: sleep off what is left of this frame's share of a second.
        int cap = engine.time.targetFrameRate;
        if (cap > 0 && options.fixedFrameTime <= 0) {
            auto due = loop.now + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(1.0 / cap));
            std::this_thread::sleep_until(due);
        }
    }
    loop.close();
    return loop.code;
}
#endif

}  // namespace kr::platform
