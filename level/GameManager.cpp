/*
 * Sets up the theme colours and number tables, and forwards number and colour helpers to the free
 * functions in kr.
 */
#include "level/GameManager.h"

#include "level/level_random.h"

namespace kr {

// The three series are spans that own nothing, so the tables behind them must outlive this object.
GameManager::GameManager()
    : AppreciationTextContents{"Awesome", "Cool", "Amazing", "Good", "Juicy", "Kick"},
      playerColor{"0085FF", "6532DB", "FFC701", "50BFA9"},
      enemyColor{"FF0000", "FF0000", "FF0000", "FF0000"},
      obstacleColor{"58CCFF", "9C76F5", "FFD84D", "0C6654"},
      primeSeries(levelRandomTables().primeSeries),
      additionSeries(levelRandomTables().additionSeries),
      multiplicationSeries(levelRandomTables().multiplicationSeries) {}

int32_t GameManager::CalculateRandom(int32_t level, int32_t val) const {
    // The kr:: matters: an unqualified call would find this member again and recurse without end.
    return kr::CalculateRandom(level, val);
}
int32_t GameManager::CalculateRandom(int32_t level) const { return kr::CalculateRandom(level); }

Color GameManager::hexToColor(const std::string& hex) { return kr::hexToColor(hex); }

}  // namespace kr
