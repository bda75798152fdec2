// "layout N": prints the layout that loading level N builds, without a window.
#include <cstdio>

#include "app/command.h"
#include "scenes/layout_report.h"

namespace {

// Messages go to stderr and only the JSON to stdout, so the output can be piped as it is; a bad
// argument gives exit code 2.
int layout(const kr::app::Options&, const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "kickrun layout: give one level number, e.g. kickrun layout 12\n");
        return 2;
    }
    auto level = kr::parseLevelNumber(args.front());
    // Tests whether a number was read at all, so level 0 passes.
    if (!level) {
        std::fprintf(
            stderr,
            "kickrun layout: '%s' is not a level number (a whole number from 0 to 2147483646)\n",
            args.front().c_str());
        return 2;
    }
    std::fputs(kr::levelLayoutJson(*level).c_str(), stdout);
    return 0;
}

KICKRUN_COMMAND("layout", "N         print the layout that level N builds, as JSON", layout);

}  // namespace
