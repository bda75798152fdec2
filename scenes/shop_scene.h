#pragma once
// Build index 2: the skin shop (8 cards, balance, back button, the hero on a turntable).
namespace kr {

class Scene;

void buildShopScene(Scene& scene);

}  // namespace kr
