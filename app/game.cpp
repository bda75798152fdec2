/*
 * Turns the parsed options into one playable game. makeGame settles the data folder first, creates
 * the services on it, replaces the clock and analytics in its view of them where the options ask,
 * and only then builds the engine on that view. A throwaway folder and a play clock belong to the
 * returned Game, so they last as long as the engine that uses them.
 */
#include "app/game.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "scenes/game_scenes.h"

namespace kr::app {

ThrowawayFolder::ThrowawayFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / "kickrun-run-XXXXXX").string();
    // mkdtemp writes the real name over the X's in tmpl. On failure path_ stays empty, which
    // makeGame reports.
    if (mkdtemp(tmpl.data())) path_ = tmpl;
}

ThrowawayFolder::~ThrowawayFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::time_t PlayClock::nowUtc() {
    // The cast drops fractions: 59.9 seconds of play add 59. Until follow() is called the clock
    // stands at start_.
    return start_ + (engine_ ? std::time_t(engine_->time.unscaledGameTime()) : 0);
}

std::unique_ptr<Game> makeGame(const Options& options) {
    auto game = std::make_unique<Game>();
    if (options.throwawayProfile()) {
        game->throwaway = std::make_unique<ThrowawayFolder>();
        game->dataDir = game->throwaway->path();
        if (game->dataDir.empty()) {
            std::fprintf(stderr,
                         "kickrun: cannot make a temporary folder for this run's saved data; "
                         "pass --data-dir\n");
            return nullptr;
        }
    } else {
        game->dataDir = resolveDataDir(options);
        if (game->dataDir.empty()) {
            std::fprintf(stderr,
                         "kickrun: no folder for saved data (HOME is not set to an absolute "
                         "folder); pass --data-dir\n");
            return nullptr;
        }
    }
    LocalServicesOptions services = options.services;
    if (options.keepWritesInMemory) services.settings.readOnly = true;
    game->services = LocalServices::create(game->dataDir, services);
    Services view = game->services->view();
    if (options.toolRun) {
        game->playClock = std::make_unique<PlayClock>(game->services->clock().nowUtc());
        view.clock = game->playClock.get();
    }
    if (options.keepWritesInMemory) {
        game->analytics = std::make_unique<RecordingAnalytics>(view.clock);
        view.analytics = game->analytics.get();
    }
    game->engine = std::make_unique<Engine>(view);
    // Clock and engine need each other: the engine is built with the clock's pointer, so the clock
    // learns of the engine afterwards.
    if (game->playClock) game->playClock->follow(game->engine.get());
    registerScenes(*game->engine);
    game->engine->openScene(kSetUpScene);
    return game;
}

}  // namespace kr::app
