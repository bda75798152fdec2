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
    std::string dataDir;  // empty: the per-user default
    bool headless = false;
    LocalServicesOptions services;  // --ad-fill, --ad-latency, ... (see --help)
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

// The folder for saved data: --data-dir, else $XDG_DATA_HOME/kickrun, else ~/.local/share/kickrun.
std::string resolveDataDir(const Options& options);

}  // namespace kr::app

#define KICKRUN_COMMAND_CAT2(a, b) a##b
#define KICKRUN_COMMAND_CAT(a, b) KICKRUN_COMMAND_CAT2(a, b)
#define KICKRUN_COMMAND(...)                                \
    static ::kr::app::CommandRegistrar KICKRUN_COMMAND_CAT( \
        kickrunCommand_, __LINE__)(::kr::app::Command{__VA_ARGS__})
