#pragma once
// The game's scenes by build index: 0 set-up, 1 level, 2 skin shop.
namespace kr {

class Engine;

constexpr int kSetUpScene = 0;
constexpr int kLevelScene = 1;
constexpr int kShopScene = 2;

// Adds every scene of the game to the engine, in build-index order.
void registerScenes(Engine& engine);

}  // namespace kr
