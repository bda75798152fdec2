#pragma once
// Every service of a desktop run, owned together for one data folder: settings.db and
// analytics.jsonl live there.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/random.h"
#include "core/services.h"
#include "services/ad_simulator.h"
#include "services/analytics.h"
#include "services/log.h"
#include "services/service_options.h"
#include "services/settings_store.h"
#include "services/social_simulator.h"
#include "services/system_services.h"

namespace kr {

struct LocalServicesOptions {
    SqliteSettingsStore::Options settings;
    AdSimulatorOptions ads;
    SocialSimulatorOptions social;
    std::optional<bool> reachable;  // set: answer this instead of asking the system
    std::optional<uint32_t> seed;   // set: the game's random source is repeatable
    std::string urlProgram = "xdg-open";
    bool logHaptics = false;  // a line per haptic on stderr
    LogFn log;                // null: stderr
};

class LocalServices {
  public:
    static std::unique_ptr<LocalServices> create(const std::string& dataDir,
                                                 const LocalServicesOptions& options = {});

    // Pointers into this bundle; valid while it lives.
    Services view();

    SqliteSettingsStore& settings() { return *settings_; }
    JsonLinesAnalytics& analytics() { return *analytics_; }
    AdSimulator& ads() { return *ads_; }
    SocialSimulator& social() { return *social_; }
    RecordingHaptics& haptics() { return *haptics_; }
    SystemUrlOpener& urls() { return *urls_; }
    SystemReachability& reachability() { return reachability_; }
    SystemClock& clock() { return clock_; }
    Random& random() { return random_; }
    const std::string& dataDir() const { return dataDir_; }

  private:
    LocalServices() = default;

    std::string dataDir_;
    std::unique_ptr<SqliteSettingsStore> settings_;
    std::unique_ptr<JsonLinesAnalytics> analytics_;
    std::unique_ptr<AdSimulator> ads_;
    std::unique_ptr<SocialSimulator> social_;
    std::unique_ptr<RecordingHaptics> haptics_;
    std::unique_ptr<SystemUrlOpener> urls_;
    SystemReachability reachability_;
    SystemClock clock_;
    Random random_;
};

}  // namespace kr
