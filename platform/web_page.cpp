/*
 * Connects the browser build to the page around it. pageStarted remembers the engine, frameDone
 * measures the frame rate and signals the page after each frame, and kickrun_status reports the
 * game's state as JSON. The engine is kept as a plain pointer, so it must stay alive for as long
 * as the page may ask for the status. Before pageStarted the status is a fixed answer with empty
 * values.
 */
#ifdef __EMSCRIPTEN__
#include "platform/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/settings_keys.h"
#include "engine/scene/engine.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui_system.h"

namespace kr::platform::web {

namespace {

Engine* running = nullptr;
double fpsWindowStart = 0, fps = 0;
int fpsFrames = 0;

// Makes a JSON string: quotes and backslashes are escaped and control characters dropped, since
// JSON does not allow them raw. The unsigned cast keeps UTF-8 bytes, which are negative where char
// is signed, from being dropped too.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

}  // namespace

// typeof gives 'undefined' for a missing document, where naming it directly would throw.
bool inPage() { return EM_ASM_INT(return typeof document != 'undefined' ? 1 : 0;) != 0; }

void pageStarted(Engine& engine) {
    running = &engine;
    fpsWindowStart = emscripten_get_now();
}

void frameDone(Engine& engine) {
    ++fpsFrames;
    double now = emscripten_get_now();
    // The rate is renewed about once a second from the time that really passed: 61 frames in 1016
    // ms give about 60.0.
    if (now - fpsWindowStart >= 1000) {
        fps = fpsFrames * 1000.0 / (now - fpsWindowStart);
        fpsFrames = 0;
        fpsWindowStart = now;
    }
    // The page keeps the saved-data folder in IndexedDB; it syncs when a file there changed.
    EM_ASM(if (Module.kickrunFrame) Module.kickrunFrame(););
}

}  // namespace kr::platform::web

// window.kickrunStatus(): what the game shows and stores now, as JSON.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kickrun_status() {
    using namespace kr;
    // Static so the returned pointer stays valid after the call; the next call overwrites the
    // text, so the caller must copy it before then.
    static std::string json;
    Engine* e = platform::web::running;
    if (!e)
        return "{\"scene\":\"\",\"level\":0,\"coins\":0,\"consent\":0,\"fps\":0,\"buttons\":[]}";
    int level = 0, coins = 0, consent = 0;
    if (e->services.settings) {
        level = e->services.settings->getInt(keys::Level, 0);
        coins = e->services.settings->getInt(keys::Coins, 0);
        consent = e->services.settings->getInt(keys::NeedToShowGDPR, 0);
    }
    std::string scene = e->hasActiveScene() ? e->activeScene().name() : "";
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{\"scene\":%s,\"level\":%d,\"coins\":%d,\"consent\":%d,\"fps\":%.1f",
                  platform::web::quoted(scene).c_str(), level, coins, consent, platform::web::fps);
    json = buf;
    if (e->hasActiveScene()) {
        if (SceneObject* hero = e->activeScene().find("Player")) {
            Vec3 p = hero->position();
            float yaw = hero->eulerAngles().y;
            // JSON has no NaN or infinity, so a yaw that is not finite is written as 0.
            std::snprintf(buf, sizeof buf,
                          ",\"hero\":{\"x\":%.3f,\"y\":%.3f,\"z\":%.3f,\"yaw\":%.2f}", p.x, p.y,
                          p.z, std::isfinite(yaw) ? yaw : 0.f);
            json += buf;
        }
    }
    // Buttons that take a tap now, where the page shows them (CSS pixels of the canvas), so a
    // test can tap them where they are drawn.
    double cw = 0, ch = 0;
    emscripten_get_element_css_size("#canvas", &cw, &ch);
    Vec2 logical = e->screenSize;
    // On a 400 by 600 canvas a 540 by 960 screen scales by min(0.741, 0.625) = 0.625. It is then
    // 337.5 wide, which leaves x0 = 31.25 on either side and y0 = 0.
    double scale = std::min(cw / logical.x, ch / logical.y);
    double x0 = (cw - logical.x * scale) / 2, y0 = (ch - logical.y * scale) / 2;
    json += ",\"buttons\":[";
    bool first = true;
    for (UIElement* el : UiSystem::drawList(*e)) {
        auto* b = dynamic_cast<UIButton*>(el);
        // The cast also filters out labels and images, which share the draw list.
        if (!b || !b->clickable()) continue;
        UiRect r = screenRectOf(*e, *b);
        std::snprintf(
            buf, sizeof buf, "%s{\"name\":%s,\"x\":%.1f,\"y\":%.1f,\"w\":%.1f,\"h\":%.1f}",
            first ? "" : ",", platform::web::quoted(b->object().name).c_str(), x0 + r.min.x * scale,
            y0 + r.min.y * scale, r.size().x * scale, r.size().y * scale);
        json += buf;
        first = false;
    }
    json += "]}";
    return json.c_str();
}
#endif
