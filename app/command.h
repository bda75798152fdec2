#pragma once
// Subcommands of the executable. Each lives in its own file under app/ and registers itself
// with a static KICKRUN_COMMAND, so adding one touches no other file.
#include <memory>
#include <string>
#include <vector>

#include "services/local_services.h"

namespace kr::app {

// Options shared by every mode, parsed before the subcommand.
struct Options {
    std::string dataDir;  // --data-dir, an absolute folder; empty: not given
    bool headless = false;
    // Set by tool runs (screenshots, layouts, the built-in player, headless frames): their saved
    // data must never be the player's.
    bool toolRun = false;
    // Every write of this run stays in memory: the store is read, never changed.
    bool keepWritesInMemory = false;
    LocalServicesOptions services;  // --ad-fill, --ad-latency, ... (see --help)

    // A tool run without --data-dir: saved data lives in a fresh temporary folder that goes at
    // exit, so nothing of the run (levels, consent, analytics) reaches the player's profile.
    bool throwawayProfile() const { return toolRun && dataDir.empty(); }
    Options asToolRun() const {
        Options o = *this;
        o.toolRun = true;
        return o;
    }
};

struct Command {
    const char* name;
    const char* usage;  // one line for --help, after the name
    int (*run)(const Options& options, const std::vector<std::string>& args);
};

std::vector<Command>& commands();
struct CommandRegistrar {
    explicit CommandRegistrar(Command c) { commands().push_back(c); }
};

// The player's folder for saved data: --data-dir, else $XDG_DATA_HOME/kickrun (only when
// absolute), else $HOME/.local/share/kickrun. Empty when there is none to be found. A throwaway
// profile does not use it (makeGame makes its own folder).
std::string resolveDataDir(const Options& options);

// Checks a --data-dir value: "" when usable, else why not.
std::string checkDataDir(const std::string& dir);

}  // namespace kr::app

#define KICKRUN_COMMAND_CAT2(a, b) a##b
#define KICKRUN_COMMAND_CAT(a, b) KICKRUN_COMMAND_CAT2(a, b)
#define KICKRUN_COMMAND(...)                                \
    static ::kr::app::CommandRegistrar KICKRUN_COMMAND_CAT( \
        kickrunCommand_, __LINE__)(::kr::app::Command{__VA_ARGS__})
