#include "scenes/game_scenes.h"

#include "engine/scene/engine.h"

namespace kr {

// Placeholder scenes until the real content lands: each is an empty scene with one object so
// the loop has something to run.
void registerScenes(Engine& engine) {
    engine.addScene("SetUp", [](Scene& s) { s.createObject("SetUp"); });
    engine.addScene("Level", [](Scene& s) { s.createObject("Level"); });
    engine.addScene("Shop", [](Scene& s) { s.createObject("Shop"); });
}

}  // namespace kr
