#pragma once
// One running game: its services and the engine with every scene registered.
#include <ctime>
#include <memory>
#include <string>

#include "app/command.h"
#include "engine/scene/engine.h"
#include "services/analytics.h"
#include "services/local_services.h"

namespace kr::app {

// A folder made for one run and removed with everything in it when the run ends.
class ThrowawayFolder {
  public:
    ThrowawayFolder();  // path() is empty when no folder could be made
    ~ThrowawayFolder();
    ThrowawayFolder(const ThrowawayFolder&) = delete;
    ThrowawayFolder& operator=(const ThrowawayFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The time of day of a tool run: its start, moved on by the game's own unscaled time. The
// gates that count real seconds since the first launch (rate-us, interstitials) then open at
// the same point of play however fast the machine steps the run, so runs replay exactly.
class PlayClock : public Clock {
  public:
    explicit PlayClock(std::time_t start) : start_(start) {}
    void follow(const Engine* engine) { engine_ = engine; }
    std::time_t nowUtc() override;

  private:
    std::time_t start_;
    const Engine* engine_ = nullptr;
};

struct Game {
    std::unique_ptr<ThrowawayFolder> throwaway;     // set for a throwaway profile; goes last
    std::unique_ptr<LocalServices> services;        // what engine->services points at
    std::unique_ptr<PlayClock> playClock;           // a tool run's clock
    std::unique_ptr<RecordingAnalytics> analytics;  // set when writes stay in memory
    std::unique_ptr<Engine> engine;  // declared last: goes first, while services live
    std::string dataDir;             // where this run's saved data lives
};

// Builds the services for `options` (saved data in its data folder, or in a throwaway one),
// registers the scenes and opens the set-up scene. Null, with a line on stderr, when there is
// no folder for saved data.
std::unique_ptr<Game> makeGame(const Options& options);

}  // namespace kr::app
