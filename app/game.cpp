#include "app/game.h"

#include "scenes/game_scenes.h"

namespace kr::app {

std::unique_ptr<Game> makeGame(const Options& options) {
    auto game = std::make_unique<Game>();
    game->services = LocalServices::create(resolveDataDir(options), options.services);
    game->engine = std::make_unique<Engine>(game->services->view());
    registerScenes(*game->engine);
    game->engine->openScene(kSetUpScene);
    return game;
}

}  // namespace kr::app
