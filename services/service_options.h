#pragma once
// Command-line options of the local services, e.g. "--ad-fill 0.8 --ad-latency 0.5".
#include <string>
#include <vector>

namespace kr {

struct LocalServicesOptions;

// Takes the options it knows out of `args` (both "--opt value" and "--opt=value") and leaves
// the rest in order. Returns an error message for a bad or missing value, "" when all is well;
// on error `out` keeps the values read before the bad one.
std::string parseServiceOptions(std::vector<std::string>& args, LocalServicesOptions& out);

// Lines for --help, one option per line.
const char* serviceOptionsUsage();

}  // namespace kr
