/*
 * Builds the set of services for one data folder and hands them out as plain pointers. create()
 * gives each logging service the caller's log function, or a stderr one under its own tag; view()
 * then lends out what the bundle owns, so the bundle must outlive every use.
 */
#include "services/local_services.h"

namespace kr {

namespace {

// The bundle's log under a tag, or the caller's function for every tag.
LogFn tagged(const LogFn& log, const char* tag) { return log ? log : stderrLog(tag); }

}  // namespace

std::unique_ptr<LocalServices> LocalServices::create(const std::string& dataDir,
                                                     const LocalServicesOptions& options) {
    // The constructor is private, so make_unique cannot be used here. The heap object also keeps
    // clock_ at a fixed address, which analytics holds on to.
    std::unique_ptr<LocalServices> s(new LocalServices());
    s->dataDir_ = dataDir;
    SqliteSettingsStore::Options settingsOptions = options.settings;
    // A log set in the settings options wins over the bundle's.
    if (!settingsOptions.log) settingsOptions.log = tagged(options.log, "settings");
    s->settings_ = std::make_unique<SqliteSettingsStore>(dataDir, settingsOptions);
    s->analytics_ =
        std::make_unique<JsonLinesAnalytics>(dataDir, &s->clock_, tagged(options.log, "analytics"));
    s->ads_ = std::make_unique<AdSimulator>(options.ads, tagged(options.log, "ads"));
    s->social_ = std::make_unique<SocialSimulator>(options.social, tagged(options.log, "social"));
    s->haptics_ = std::make_unique<RecordingHaptics>(
        options.logHaptics ? tagged(options.log, "haptics") : nullptr);
    s->urls_ = std::make_unique<SystemUrlOpener>(options.urlProgram, tagged(options.log, "url"));
    s->reachability_.setOverride(options.reachable);
    if (options.seed) s->random_.seed(*options.seed);
    return s;
}

Services LocalServices::view() {
    Services v;
    v.settings = settings_.get();
    v.haptics = haptics_.get();
    v.analytics = analytics_.get();
    v.ads = ads_.get();
    v.social = social_.get();
    v.urls = urls_.get();
    v.reachability = &reachability_;
    v.clock = &clock_;
    v.random = &random_;
    return v;
}

}  // namespace kr
