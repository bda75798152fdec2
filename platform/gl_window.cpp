#include "platform/gl_window.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include "platform/web_page.h"
#endif

namespace kr::platform {

Viewport fitAspect(int areaWidth, int areaHeight, int logicalWidth, int logicalHeight) {
    if (areaWidth <= 0 || areaHeight <= 0 || logicalWidth <= 0 || logicalHeight <= 0) return {};
    // Compare in 64 bits: which side limits the fit.
    Viewport v;
    if (int64_t(areaWidth) * logicalHeight > int64_t(areaHeight) * logicalWidth) {
        v.height = areaHeight;
        v.width = int(int64_t(areaHeight) * logicalWidth / logicalHeight);
    } else {
        v.width = areaWidth;
        v.height = int(int64_t(areaWidth) * logicalHeight / logicalWidth);
    }
    v.x = (areaWidth - v.width) / 2;
    v.y = (areaHeight - v.height) / 2;
    return v;
}

namespace {

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

#ifdef __EMSCRIPTEN__
// A page always has its canvas; under node there is none.
bool displayAvailable() { return web::inPage(); }

void chooseVideoDriver(bool) {}
#else
bool displayAvailable() {
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER");
}

void chooseVideoDriver(bool offscreen) {
    if (envSet("SDL_VIDEODRIVER")) return;
    if (offscreen || !displayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}
#endif

int chooseSwapInterval(const std::function<bool(int interval)>& trySet) {
    for (int interval : {-1, 1})
        if (trySet(interval)) return interval;
    trySet(0);
    return 0;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define KR_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KR_LEAK_CHECKED 1
#endif
#endif

// The GL driver (and Mesa's EGL, which SDL's offscreen fallback loads) leaks a few bytes of
// its own at exit and is unloaded before the leak check runs, so the report could not name it. Kept
// loaded, its leaks are matched by the project's suppression file (tests/lsan.supp) and every other
// leak stays loud.
void keepGlDriverLoaded() {
#ifdef KR_LEAK_CHECKED
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                         std::strstr(name, "libEGL_mesa")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

SDL_GLContext makeContext(SDL_Window* w, bool es) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    return SDL_GL_CreateContext(w);
}

}  // namespace

bool GlWindow::open(const std::string& title, int width, int height, bool hidden,
                    std::string* error) {
    close();
    videoUnavailable_ = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            if (error) *error = std::string("cannot start video: ") + SDL_GetError();
            videoUnavailable_ = true;
            return false;
        }
        ownsVideo_ = true;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (hidden) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (!window_) {
        if (error) *error = std::string("cannot open a window: ") + SDL_GetError();
        close();
        return false;
    }
    context_ = makeContext(window_, false);
    if (!context_) context_ = makeContext(window_, true);
    if (!context_) {
        if (error) *error = std::string("cannot create an OpenGL context: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    keepGlDriverLoaded();
    // Shown: present in step with the display where it offers that; the loop's own cap
    // (Time::targetFrameRate) still holds on top. Hidden: nobody watches, so no waiting.
    swapInterval_ = hidden ? 0 : chooseSwapInterval([](int interval) {
        return SDL_GL_SetSwapInterval(interval) == 0;
    });
    if (hidden) SDL_GL_SetSwapInterval(0);
    return true;
}

void GlWindow::close() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

std::string GlWindow::videoDriver() const {
    const char* d = window_ ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "";
}

void GlWindow::windowSize(int* w, int* h) const { SDL_GetWindowSize(window_, w, h); }

void GlWindow::drawableSize(int* w, int* h) const { SDL_GL_GetDrawableSize(window_, w, h); }

}  // namespace kr::platform
