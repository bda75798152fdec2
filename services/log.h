#pragma once
// Developer log lines of the local services. Tests pass a capturing function; the desktop
// default writes to stderr.
#include <functional>
#include <string>

namespace kr {

using LogFn = std::function<void(const std::string& line)>;

// Writes "[tag] line" to stderr.
LogFn stderrLog(std::string tag);

// Calls `log` when set; otherwise writes to stderr under `tag`.
void logLine(const LogFn& log, const char* tag, const std::string& line);

}  // namespace kr
