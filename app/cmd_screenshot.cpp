// "screenshot FILE": plays the game offscreen for a number of fixed-length frames and writes
// the last one as a PNG; needs no display.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/command.h"
#include "app/game.h"
#include "core/settings_keys.h"
#include "platform/game_loop.h"
#include "scenes/layout_report.h"

namespace {

constexpr int kMaxFrames = 1'000'000;

bool parseNumber(const char* option, const std::string& text, long lo, long hi, int* out) {
    long v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size() && v >= lo && v <= hi) {
        *out = int(v);
        return true;
    }
    std::fprintf(stderr, "kickrun screenshot: %s needs a whole number from %ld to %ld, not '%s'\n",
                 option, lo, hi, text.c_str());
    return false;
}

struct Tap {
    int frame;
    float x, y;
};

// "FRAME:X,Y": a frame number the run can reach and a finite point.
bool parseTap(const std::string& text, Tap* out) {
    const char* p = text.data();
    const char* end = p + text.size();
    auto r = std::from_chars(p, end, out->frame);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != ':' || out->frame < 0 ||
        out->frame > kMaxFrames)
        return false;
    r = std::from_chars(r.ptr + 1, end, out->x);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != ',') return false;
    r = std::from_chars(r.ptr + 1, end, out->y);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(out->x) && std::isfinite(out->y);
}

int screenshot(const kr::app::Options& options, const std::vector<std::string>& args) {
    std::string file;
    int frames = 120, level = -1, seed = 1;
    std::vector<Tap> taps;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool takesValue = a == "--frames" || a == "--level" || a == "--seed" || a == "--tap";
        if (takesValue && i + 1 >= args.size()) {
            std::fprintf(stderr, "kickrun screenshot: %s needs %s\n", a.c_str(),
                         a == "--tap" ? "FRAME:X,Y" : "a number");
            return 2;
        }
        if (a == "--frames") {
            if (!parseNumber("--frames", args[++i], 1, kMaxFrames, &frames)) return 2;
        } else if (a == "--level") {
            std::optional<int32_t> n = kr::parseLevelNumber(args[++i]);
            if (!n) {
                std::fprintf(stderr,
                             "kickrun screenshot: --level needs a level number from 0 to %d, not "
                             "'%s'\n",
                             kr::kHighestLevelNumber, args[i].c_str());
                return 2;
            }
            level = *n;
        } else if (a == "--seed") {
            if (!parseNumber("--seed", args[++i], 0, 1'000'000'000, &seed)) return 2;
        } else if (a == "--tap") {
            Tap t{};
            if (!parseTap(args[++i], &t)) {
                std::fprintf(stderr,
                             "kickrun screenshot: --tap wants FRAME:X,Y (a frame from 0 to %d, "
                             "logical pixels), not '%s'\n",
                             kMaxFrames, args[i].c_str());
                return 2;
            }
            taps.push_back(t);
        } else if (file.empty() && !a.empty() && a[0] != '-') {
            file = a;
        } else {
            std::fprintf(stderr, "kickrun screenshot: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr,
                     "usage: kickrun screenshot FILE [--frames N] [--level L] [--seed S] "
                     "[--tap FRAME:X,Y]...\n");
        return 2;
    }
    // A picture only looks: the saved data is read but never changed, and level L is shown
    // from memory. The same arguments draw the same picture: the game's random source is seeded.
    kr::app::Options look = options.asToolRun();
    look.keepWritesInMemory = true;
    look.services.seed = uint32_t(seed);
    auto game = kr::app::makeGame(look);
    if (!game) return 2;
    if (level >= 0) game->engine->services.settings->setInt(kr::keys::Level, level);
    kr::platform::WindowOptions window;
    window.offscreen = true;
    window.audio = false;
    window.frames = frames;
    window.fixedFrameTime = 1.f / 60.f;
    window.screenshotPath = file;
    // A tap is a press at its frame and the release one frame later, through the pointer.
    window.beforeFrame = [&taps](int frame, kr::Engine& engine) {
        for (const Tap& t : taps) {
            if (t.frame == frame) engine.pointer.press({t.x, t.y});
            if (t.frame + 1 == frame) engine.pointer.release({t.x, t.y});
        }
    };
    int code = kr::platform::runWindow(*game->engine, window);
    if (code == 0) std::printf("kickrun: wrote %s after %d frames\n", file.c_str(), frames);
    return code;
}

KICKRUN_COMMAND(
    "screenshot",
    "FILE [--frames N] [--level L] [--seed S] [--tap F:X,Y]...  render N frames (120) of\n"
    "                    level L offscreen with taps at frames F and random seed S (1), save\n"
    "                    the last as PNG",
    screenshot);

}  // namespace

namespace {
// The same as a flag, as in "kickrun --screenshot FILE --frames N".
KICKRUN_COMMAND("--screenshot", "FILE [...]  the same as 'screenshot'", screenshot);
}  // namespace
