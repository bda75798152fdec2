// Entry point: global options, then an optional subcommand. Without one the game runs
// ("run"), in a window or, with --headless, without one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command.h"

namespace kr::app {

std::vector<Command>& commands() {
    // A function-local static is built on first use, so registrars in other source files can push
    // into it during static initialisation, whatever order those files are initialised in.
    static std::vector<Command> all;
    return all;
}

std::string resolveDataDir(const Options& options) {
    if (!options.dataDir.empty()) return options.dataDir;
    // A relative XDG_DATA_HOME is to be ignored: it would move with the working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/kickrun";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.local/share/kickrun";
    // Empty tells makeGame to stop with a message instead of saving to some guessed place.
    return "";
}

std::string checkDataDir(const std::string& dir) {
    if (dir.empty()) return "--data-dir needs a folder, not an empty text";
    // Relative to whatever folder the run starts in: a second run elsewhere would not find it.
    if (dir.front() != '/') return "--data-dir needs an absolute folder, not '" + dir + "'";
    return "";
}

}  // namespace kr::app

namespace {

using kr::app::commands;

void usage(FILE* out) {
    std::fputs(
        "usage: kickrun [options] [command [args]]\n"
        "options:\n"
        "  --help            show this text\n"
        "  --data-dir DIR    where saved data lives, an absolute folder (default: a per-user\n"
        "                    folder; screenshots, layouts and autoplay runs use a throwaway one)\n"
        "  --headless        run without a window\n",
        out);
    std::fputs(kr::serviceOptionsUsage(), out);
    std::fputs("commands:\n", out);
    for (const auto& c : commands()) std::fprintf(out, "  %s %s\n", c.name, c.usage);
}

const kr::app::Command* findCommand(const std::string& name) {
    for (const auto& c : commands())
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    kr::app::Options options;
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--data-dir" || a.rfind("--data-dir=", 0) == 0) {
            // Tells the two spellings apart by length: "--data-dir" is 10 characters and takes the
            // next argument, while "--data-dir=/x" is 13 and carries its value after the "=". A
            // bare "--data-dir=" gives an empty value, which checkDataDir refuses.
            bool inlineValue = a.size() > std::strlen("--data-dir");
            if (!inlineValue && i + 1 >= argc) {
                std::fprintf(stderr, "kickrun: --data-dir needs a folder\n");
                return 2;
            }
            options.dataDir = inlineValue ? a.substr(std::strlen("--data-dir=")) : argv[++i];
            if (std::string err = kr::app::checkDataDir(options.dataDir); !err.empty()) {
                std::fprintf(stderr, "kickrun: %s\n", err.c_str());
                return 2;
            }
        } else if (a == "--headless") {
            options.headless = true;
        } else {
            // Anything not recognised here is kept in order, so the global options work before or
            // after the command name.
            rest.push_back(a);
        }
    }
    if (std::string err = kr::parseServiceOptions(rest, options.services); !err.empty()) {
        std::fprintf(stderr, "kickrun: %s\n", err.c_str());
        return 2;
    }
    std::string name = "run";
    // Only the first remaining word can name a command. "screenshot a.png" runs screenshot with
    // just a.png; if the first word is no command, it stays in rest and goes to "run" as an
    // argument.
    if (!rest.empty() && findCommand(rest.front())) {
        name = rest.front();
        rest.erase(rest.begin());
    }
    const kr::app::Command* cmd = findCommand(name);
    // A name taken from rest was already found above, so this is reached only when no "run"
    // command is registered.
    if (!cmd) {
        if (!rest.empty()) {
            std::fprintf(stderr, "kickrun: unknown command or option '%s'\n", rest.front().c_str());
            usage(stderr);
            return 2;
        }
        std::fprintf(stderr, "kickrun: nothing to run yet\n");
        return 1;
    }
    // The command's return value becomes the exit status; the argument errors above use 2.
    return cmd->run(options, rest);
}
