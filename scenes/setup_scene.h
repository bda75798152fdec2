#pragma once
// Build index 0: the set-up scene. Its object carries GameSetUpManager and is kept across
// every later load; the level scene follows once the social SDK reports back.
namespace kr {

class Scene;

// The music's own level under the master volume: under the effects, which carry the play.
constexpr float kMusicVolume = 0.3f;

void buildSetUpScene(Scene& scene);

}  // namespace kr
