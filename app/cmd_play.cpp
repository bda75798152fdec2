// "play": the game at a chosen level, in a window or headless with the built-in player.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/autoplay.h"
#include "app/command.h"
#include "app/game.h"
#include "core/settings_keys.h"
#include "platform/display.h"
#include "platform/game_loop.h"
#include "platform/wav_writer.h"
#include "scenes/layout_report.h"
#ifdef __EMSCRIPTEN__
#include "platform/web_page.h"
#endif

namespace {

// A whole non-negative number in [lo, hi], or -1.
int parseCount(const std::string& text, int lo, int hi) {
    // Nine digits always fit an int, so atoi cannot overflow. Signs, spaces and decimals fail the
    // digit test: "-5", " 5" and "1.5" all give -1, which no accepted number can be.
    if (text.empty() || text.size() > 9) return -1;
    for (char c : text)
        if (c < '0' || c > '9') return -1;
    int v = std::atoi(text.c_str());
    return v >= lo && v <= hi ? v : -1;
}

// One line on a terminal, redrawn after every level: levels done, won, levels per second.
struct ProgressBar {
    // The start time is taken when the bar is made and is copied along when the bar is stored as a
    // callback, so the rate covers the whole run.
    int total = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    void operator()(int done, int won) const {
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        constexpr int kWidth = 30;
        // Integer division fills only whole marks: 5 of 20 levels gives 150 / 20 = 7 of 30. The
        // cap keeps kWidth - filled from going negative, which as a size_t would be a huge length.
        int filled = total > 0 ? std::min(kWidth, done * kWidth / total) : 0;
        std::fprintf(stderr, "\r[%s%s] %d/%d levels, %d won, %.1f levels/s ",
                     std::string(size_t(filled), '#').c_str(),
                     std::string(size_t(kWidth - filled), '.').c_str(), done, total, won,
                     seconds > 0 ? done / seconds : 0.0);
        std::fflush(stderr);
    }
};

// Reads the arguments, refuses combinations that do not go together, then makes the game and
// either hands it to the built-in player or opens a window. The checks come before makeGame(), so
// a refused command line leaves the stored level alone.
int play(const kr::app::Options& options, const std::vector<std::string>& args) {
    bool autoplay = false, trace = false, keepGoing = false;
    int level = -1, levels = 1, tries = 3, seed = -1, shotAt = -1, stall = 30;
    std::string shotPath, audioPath, reportPath;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the current one by moving i on, and prints its own message on
        // failure, so callers only test for a negative result. "--tries 0" is below the lower
        // limit of 1, prints the range and gives -2.
        auto value = [&](const char* what, int lo, int hi) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "kickrun play: %s needs a number\n", a.c_str());
                return -2;
            }
            int v = parseCount(args[++i], lo, hi);
            if (v < 0)
                std::fprintf(stderr, "kickrun play: %s wants %s from %d to %d\n", a.c_str(), what,
                             lo, hi);
            return v < 0 ? -2 : v;
        };
        if (a == "--autoplay") {
            autoplay = true;
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--stall-seconds") {
            if ((stall = value("seconds", 1, 100000)) < 0) return 2;
        } else if (a == "--keep-going") {
            keepGoing = true;
        } else if (a == "--report") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                std::fprintf(stderr, "kickrun play: --report needs a file name\n");
                return 2;
            }
            reportPath = args[++i];
        } else if (a == "--screenshot") {
            if (i + 2 >= args.size()) {
                std::fprintf(
                    stderr,
                    "kickrun play: --screenshot needs a file and a time in tenths of a second\n");
                return 2;
            }
            shotPath = args[++i];
            if ((shotAt = value("tenths of a second", 1, 100000)) < 0) return 2;
        } else if (a == "--audio-out") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                std::fprintf(stderr, "kickrun play: --audio-out needs a file name\n");
                return 2;
            }
            audioPath = args[++i];
        } else if (a == "--level") {
            // A missing number and a bad one both leave n empty and share one message. Level
            // numbers can be longer than the nine digits parseCount() takes, so they have their
            // own parser.
            std::optional<int32_t> n;
            if (i + 1 < args.size()) n = kr::parseLevelNumber(args[i + 1]);
            if (!n) {
                std::fprintf(stderr, "kickrun play: --level needs a level number from 0 to %d\n",
                             kr::kHighestLevelNumber);
                return 2;
            }
            level = *n;
            ++i;
        } else if (a == "--levels") {
            if ((levels = value("a count", 1, 100000)) < 0) return 2;
        } else if (a == "--tries") {
            if ((tries = value("a count", 1, 1000)) < 0) return 2;
        } else if (a == "--seed") {
            if ((seed = value("a seed", 0, 1000000000)) < 0) return 2;
        } else {
            std::fprintf(stderr, "kickrun play: unexpected argument '%s'\n", a.c_str());
            return 2;
        }
    }
    // Headless and autoplay must be given together or not at all, so below this point either one
    // implies the other.
    if (options.headless != autoplay) {
        std::fprintf(stderr,
                     options.headless
                         ? "kickrun play: --headless needs --autoplay (nobody could steer)\n"
                         : "kickrun play: --autoplay runs with --headless only\n");
        return 2;
    }
    if (!audioPath.empty() && !options.headless) {
        std::fprintf(stderr, "kickrun play: --audio-out records headless autoplay only\n");
        return 2;
    }
    // Nobody would see the game: say what works without a display instead of playing unseen.
    if (!options.headless && !kr::platform::displayAvailable()) {
        std::fprintf(stderr, "%s\n", kr::platform::kNoDisplayMessage);
        return 2;
    }
    if (!autoplay && (keepGoing || !reportPath.empty())) {
        std::fprintf(stderr, "kickrun play: --keep-going and --report go with --autoplay\n");
        return 2;
    }
    // Opened before the game is made, so a path that cannot be written fails at once and not after
    // a long run. A file already there is emptied.
    std::ofstream report;
    if (!reportPath.empty()) {
        report.open(reportPath, std::ios::trunc);
        if (!report) {
            std::fprintf(stderr, "kickrun play: cannot write the report '%s'\n",
                         reportPath.c_str());
            return 2;
        }
    }
    // Headless runs replay exactly unless a seed says otherwise.
    if (options.headless && seed < 0) seed = 1;
    // The built-in player's levels, consent and analytics are its own, not the player's.
    kr::app::Options wired = autoplay ? options.asToolRun() : options;
    // keepGoing makes the built-in player store level numbers past levels it has not won, which
    // must not reach a lasting profile. The test looks at wired, the options the game is made
    // from, because asToolRun() may have changed the profile.
    if (keepGoing && !wired.throwawayProfile()) {
        std::fprintf(stderr,
                     "kickrun play: --keep-going moves past lost levels, so it runs only in a "
                     "throwaway profile (drop --data-dir)\n");
        return 2;
    }
    if (seed >= 0) wired.services.seed = uint32_t(seed);
    auto game = kr::app::makeGame(wired);
    if (!game) return 2;
    kr::Engine& engine = *game->engine;
    // Without --level this is -1 and play goes on from the stored level. The message must come
    // before setInt(), as it reads the old number.
    if (level >= 0) {
        if (!wired.throwawayProfile())
            std::fprintf(stderr, "kickrun play: moves the stored level in %s from %d to %d\n",
                         game->dataDir.c_str(),
                         engine.services.settings->getInt(kr::keys::Level, 0), level);
        engine.services.settings->setInt(kr::keys::Level, level);
    }
    if (options.headless) {
        kr::app::AutoplayOptions ao;
        ao.levels = levels;
        ao.tries = tries;
        ao.keepGoing = keepGoing;
        ao.stallSeconds = float(stall);
        ao.trace = trace;
        ProgressBar bar{levels};
        // The bar redraws one line of stderr and the trace writes there too, so the two are not
        // mixed; a redirected stderr gets no bar either.
        bool terminal = isatty(STDERR_FILENO) && !trace;
        if (terminal) ao.progress = bar;
        // Row by row, so a long run that is cut short still leaves its levels.
        bool reportFailed = false;
        if (report.is_open()) {
            report << kr::app::kReportHeader << std::flush;
            ao.levelDone = [&](const kr::app::LevelRecord& r) {
                report << kr::app::reportRow(r) << std::flush;
                reportFailed |= !report;
            };
        }
        // A time of 125 stops the run at 12.5 s of game time. If the levels are done sooner, the
        // picture shows the point where the run ended.
        if (!shotPath.empty()) ao.stopAtSeconds = shotAt / 10.0;
        // No frame of the run is drawn, unless a picture is taken at its end or, in a page,
        // the game goes on drawn.
        bool drawnLater = !shotPath.empty();
#ifdef __EMSCRIPTEN__
        drawnLater = drawnLater || kr::platform::web::inPage();
#endif
        engine.drawsFrames = drawnLater;
        // Flushed line by line, because stdout to a pipe or file is otherwise buffered in blocks
        // and the events would show up late.
        ao.print = [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
        kr::platform::WavWriter wav;
        kr::platform::AudioRecorder recorder(engine, wav);
        if (!audioPath.empty()) {
            std::string error;
            if (!wav.open(audioPath, 44100, &error)) {
                std::fprintf(stderr, "kickrun play: %s\n", error.c_str());
                return 1;
            }
            ao.afterStep = [&recorder] { recorder.afterStep(); };
        }
        kr::app::AutoplayResult result = kr::app::runAutoplay(engine, ao);
        if (terminal) std::fprintf(stderr, "\n");
        // Closed by hand so that a failure to finish the file can be reported; it gives 1 even
        // when every level was won.
        if (wav.isOpen()) {
            std::string error;
            if (!wav.close(&error)) {
                std::fprintf(stderr, "kickrun play: %s: %s\n", audioPath.c_str(), error.c_str());
                return 1;
            }
        }
        if (report.is_open()) {
            report.close();
            // close() writes out what is left and can fail too, so the stream is tested again
            // after it.
            if (reportFailed || !report) {
                std::fprintf(stderr, "kickrun play: cannot write the report '%s'\n",
                             reportPath.c_str());
                return 1;
            }
        }
#ifdef __EMSCRIPTEN__
        // In a page the game goes on, drawn, where the built-in player left it.
        if (shotPath.empty() && kr::platform::web::inPage())
            return kr::platform::runWindow(engine, kr::platform::WindowOptions{});
#endif
        // With a picture asked for, the exit code comes from runWindow() below and no longer tells
        // whether the levels were won.
        if (shotPath.empty()) return result.exitStatus();
        // The picture of that moment: one more frame drawn offscreen.
        kr::platform::WindowOptions shot;
        shot.offscreen = true;
        shot.frames = 1;
        // The same frame time as in the run, so the extra frame moves the game on by one ordinary
        // step.
        shot.fixedFrameTime = ao.frameTime;
        shot.audio = false;
        shot.screenshotPath = shotPath;
        return kr::platform::runWindow(engine, shot);
    }
    return kr::platform::runWindow(engine, kr::platform::WindowOptions{});
}

// The text repeats values set in play(), such as the 30 seconds and the exit codes, so a change
// there needs one here.
KICKRUN_COMMAND(
    "play",
    "[--level N] [--autoplay [--levels K] [--tries T] [--keep-going] [--report FILE.csv]\n"
    "                   [--stall-seconds S] [--seed S] [--trace] [--screenshot FILE T]\n"
    "                   [--audio-out FILE.wav]]\n"
    "                   play from level N; with --headless --autoplay the built-in player plays\n"
    "                   K levels, T tries each (--keep-going: past lost ones, in a throwaway\n"
    "                   profile), writes a row per level to FILE.csv, counts an attempt with no\n"
    "                   kill for S seconds (30) as stuck, draws a screenshot after T tenths of a\n"
    "                   second of game time and writes the mixed sound of the run as a WAV file;\n"
    "                   exit 0: every level won, 1: not, 2: bad arguments",
    play);

}  // namespace
