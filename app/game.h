#pragma once
// One running game: its services and the engine with every scene registered.
#include <memory>

#include "app/command.h"
#include "engine/scene/engine.h"

namespace kr::app {

struct Game {
    std::shared_ptr<void> serviceStorage;  // owns what engine.services points at
    std::unique_ptr<Engine> engine;
};

// Builds the services for `options`, registers the scenes and opens the set-up scene.
std::unique_ptr<Game> makeGame(const Options& options);

}  // namespace kr::app
