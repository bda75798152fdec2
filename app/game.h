#pragma once
// One running game: its services and the engine with every scene registered.
#include <memory>

#include "app/command.h"
#include "engine/scene/engine.h"
#include "services/local_services.h"

namespace kr::app {

struct Game {
    std::unique_ptr<LocalServices> services;  // what engine->services points at
    std::unique_ptr<Engine> engine;           // declared last: goes first, while services live
};

// Builds the services for `options` (saved data in its data folder), registers the scenes and
// opens the set-up scene.
std::unique_ptr<Game> makeGame(const Options& options);

}  // namespace kr::app
