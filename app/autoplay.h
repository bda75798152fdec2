#pragma once
// The built-in player. It looks at what the screen shows (the hero, enemies and their drawn
// cones and marks, bullets, bombs, parkour pieces, floors, barriers and trees, the buttons) and
// plays through the same pointer a person uses: it presses the menu, dialog, ad and result
// buttons and steers the hero by dragging. It never reads the game's internal state to decide
// a move; the run's bookkeeping (kills, results, causes) reads the counters a player sees.
#include <functional>
#include <string>
#include <vector>

namespace kr {
class Engine;
}  // namespace kr

namespace kr::app {

struct LevelRecord;

struct AutoplayOptions {
    int levels = 1;               // levels to play before the run ends
    int tries = 3;                // attempts at one level before it counts as lost
    bool keepGoing = false;       // after a level lost on every try, go on with the next
    float frameTime = 1 / 60.f;   // fixed real seconds per frame
    float stallSeconds = 30;      // game seconds of play without a kill: the attempt is stuck
    float maxScreenSeconds = 30;  // seconds on one screen without a way on before giving up
    std::function<void(const std::string&)> print;  // one line per event; null: stdout
    // Called after every finished level with the levels done and won so far (progress bar).
    std::function<void(int done, int won)> progress;
    std::function<void(const LevelRecord&)> levelDone;  // after every finished level
    bool trace = false;               // what the pilot sees and wants, on stderr, 10 times a second
    double stopAtSeconds = 0;         // > 0: the run ends once this much game time has passed
    std::function<void()> afterStep;  // called after every frame (sound recording)
};

// How an attempt ended when it was not won.
enum class LossCause { Shot, Blast, Stuck };
const char* lossCauseName(LossCause cause);

// One row per level played: what a soak report needs.
struct LevelRecord {
    int level = 0;
    bool won = false;
    int tries = 0;
    double seconds = 0;  // game time of all its attempts
    int kills = 0;
    std::vector<LossCause> losses;
};

struct AutoplayResult {
    int attempts = 0, wins = 0, losses = 0, stuck = 0, kills = 0;
    int levelsAsked = 0;
    int lastLevel = -1;   // level number of the last attempt
    bool gaveUp = false;  // the run stopped before every level asked for was played
    std::string reason;   // why the run ended early
    std::vector<LevelRecord> levels;
    int levelsWon() const;
    // 0 when every level asked for was won, 1 otherwise.
    int exitStatus() const;
};

// Runs the engine frame by frame until `levels` levels are done or the run gives up.
AutoplayResult runAutoplay(Engine& engine, const AutoplayOptions& options);

// The report: a header, then one row per level (level, result, tries, seconds of game time,
// kills, the cause of each lost try).
extern const char* const kReportHeader;
std::string reportRow(const LevelRecord& record);

}  // namespace kr::app
