#pragma once
// Every key the game keeps in the settings store, with its default on read.
#include <string>

namespace kr::keys {

inline constexpr const char* Level = "Level";                          // int, 0 = demo level
inline constexpr const char* Coins = "Coins";                          // int, 0
inline constexpr const char* ColorIndex = "ColorIndex";                // int, 0..3
inline constexpr const char* LevelCount = "level_count";               // int, level starts
inline constexpr const char* NeedToShowGDPR = "NeedToShowGDPR";        // int, 1 once consent given
inline constexpr const char* ShowRateUs = "ShowRateUs";                // int, 0/1/2+
inline constexpr const char* FirstTimePlayTime = "FirstTimePlayTime";  // text, "0" unset
inline constexpr const char* Volume = "Volume";                        // int, default 1
inline constexpr const char* Vibrate = "Vibrate";                      // int, default 1
inline constexpr const char* CurrentCar = "CurrentCar";                // int, skin worn 0..7

inline std::string PurchasedCard(int skin) { return "PurchasedCard" + std::to_string(skin); }

// First-time hints, 1 once shown (default 0); keys of the game's own, beside the saved data.
inline constexpr const char* HintSteer = "HintSeen.Steer";
inline constexpr const char* HintCone = "HintSeen.Cone";
inline constexpr const char* HintBullet = "HintSeen.Bullet";
inline constexpr const char* HintBomb = "HintSeen.Bomb";
inline constexpr const char* HintParkour = "HintSeen.Parkour";

}  // namespace kr::keys
