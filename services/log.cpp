/*
 * Sends lines to the caller's function, which gets them without the tag, or to stderr as "[tag]
 * line" if there is none.
 */
#include "services/log.h"

#include <cstdio>

namespace kr {

LogFn stderrLog(std::string tag) {
    return [tag = std::move(tag)](const std::string& line) {
        std::fprintf(stderr, "[%s] %s\n", tag.c_str(), line.c_str());
    };
}

void logLine(const LogFn& log, const char* tag, const std::string& line) {
    if (log)
        log(line);
    else
        std::fprintf(stderr, "[%s] %s\n", tag, line.c_str());
}

}  // namespace kr
