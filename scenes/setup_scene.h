#pragma once
// Build index 0: the set-up scene. Its object carries GameSetUpManager and is kept across
// every later load; the level scene follows once the social SDK reports back.
namespace kr {

class Scene;

void buildSetUpScene(Scene& scene);

}  // namespace kr
