#pragma once
// The game's physics layers, one definition for the templates, the components, the tools and
// the tests. Components handed a scene look them up by name ("Parkour"), which the level scene
// registers.

namespace kr::level_layers {

constexpr int Floor = 0;  // the engine's "Default": what the navigation surfaces walk on
constexpr int Barrier = 4;
constexpr int Parkour = 8;
constexpr int Player = 9;  // the hero; enemies' playerMask is layerBit(Player)
constexpr int Enemy = 10;
constexpr int KickVolume = 11;  // an enemy's kick volume, which meets only the hero
constexpr int Tree = 13;

// Names the layers the components look up: Barrier, Parkour, Enemy and Tree.
void registerNames();

}  // namespace kr::level_layers
