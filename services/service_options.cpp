/*
 * Matches command-line words against two tables, one of flags without a value and one of numbers
 * with a range, and applies each match straight to the caller's options. The arguments are walked
 * once from left to right, so a later option overrides an earlier one that sets the same field.
 * The first bad option ends the walk with a message, and the argument list is replaced by the
 * unmatched words only after the whole walk has succeeded.
 */
#include "services/service_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "services/local_services.h"

namespace kr {

namespace {

// Both ends of the range are allowed, and the check runs before `set`, so a setter may convert
// without testing again. `integer` picks the whole-number branch of parseNumber.
struct NumberOption {
    const char* name;
    double min, max;
    std::function<void(LocalServicesOptions&, double)> set;
    bool integer = false;
};

struct FlagOption {
    const char* name;
    std::function<void(LocalServicesOptions&)> set;
};

const std::vector<NumberOption>& numberOptions() {
    // The seed's upper limit is the largest uint32_t, which keeps its conversion in range.
    static const std::vector<NumberOption> all = {
        {"--ad-fill", 0, 1, [](auto& o, double v) { o.ads.fillRate = float(v); }},
        {"--ad-latency", 0, 600, [](auto& o, double v) { o.ads.loadLatency = float(v); }},
        {"--ad-fail-display", 0, 1, [](auto& o, double v) { o.ads.failDisplayRate = float(v); }},
        {"--ad-ready-delay", 0, 600, [](auto& o, double v) { o.ads.readyDelay = float(v); }},
        {"--ad-reward-after", 0, 600, [](auto& o, double v) { o.ads.rewardAfter = float(v); }},
        {"--ad-close-after", 0, 600, [](auto& o, double v) { o.ads.closeAfter = float(v); }},
        {"--ad-banner-refresh", 0, 3600, [](auto& o, double v) { o.ads.bannerRefresh = float(v); }},
        {"--ad-seed", 0, 4294967295.0, [](auto& o, double v) { o.ads.seed = uint32_t(v); }, true},
        {"--social-delay", 0, 600, [](auto& o, double v) { o.social.initDelay = float(v); }},
    };
    return all;
}

const std::vector<FlagOption>& flagOptions() {
    static const std::vector<FlagOption> all = {
        {"--ad-reward-after-close", [](auto& o) { o.ads.rewardAfterClose = true; }},
        {"--social-fail", [](auto& o) { o.social.succeed = false; }},
        {"--offline", [](auto& o) { o.reachable = false; }},
        {"--online", [](auto& o) { o.reachable = true; }},
    };
    return all;
}

// The whole text has to be used up: "12x" stops at the x and is refused. The whole-number branch
// takes digits alone, so "1e3" is refused there but reads as 1000 in the other.
bool parseNumber(const std::string& text, bool integer, double* out) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (integer) {
        unsigned long long v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec != std::errc() || r.ptr != e) return false;
        *out = double(v);
        return true;
    }
    // Plain decimal only (strtod alone would also take spaces, a leading '+' and hex).
    if (text.empty() || text[0] == '+' ||
        text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    char* end = nullptr;
    double v = std::strtod(b, &end);
    // Text such as "1e" is not used up to its end, and "1e999" overflows to infinity; both are
    // refused.
    if (end != e || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// 600 becomes "600.000000", loses zeros down to "600." and then the point. The point stops the
// loop, so the zeros of 600 itself stay.
std::string trimmed(double v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

std::string parseServiceOptions(std::vector<std::string>& args, LocalServicesOptions& out) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string name = a, value;
        bool inlineValue = false;
        // Words without the leading dashes are not split, so a plain "a=b" reaches `rest` whole.
        if (size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        bool taken = false;
        for (const auto& f : flagOptions()) {
            if (name != f.name) continue;
            if (inlineValue) return name + " takes no value";
            f.set(out);
            taken = true;
        }
        for (const auto& n : numberOptions()) {
            if (taken || name != n.name) continue;
            if (!inlineValue) {
                if (i + 1 >= args.size()) return name + " needs a value";
                // The next word is taken whatever it looks like: "--ad-fill --offline" reports
                // that '--offline' is not a number. Advancing `i` keeps the value out of `rest`.
                value = args[++i];
            }
            double v = 0;
            if (!parseNumber(value, n.integer, &v))
                return name + ": '" + value + "' is not " +
                       (n.integer ? "a whole number" : "a number");
            if (v < n.min || v > n.max)
                return name + ": " + value + " is outside " + trimmed(n.min) + " to " +
                       trimmed(n.max);
            n.set(out, v);
            taken = true;
        }
        if (!taken) rest.push_back(a);
    }
    args = std::move(rest);
    return "";
}

// This text is written by hand, apart from the option tables, so a new option or a changed range
// has to be entered here as well.
const char* serviceOptionsUsage() {
    return "  --ad-fill F            chance an ad load succeeds, 0 to 1 (default 1)\n"
           "  --ad-latency S         seconds an ad load takes (default 0.5)\n"
           "  --ad-fail-display F    chance a loaded ad fails to show, 0 to 1 (default 0)\n"
           "  --ad-ready-delay S     seconds until the ad service is ready (default 0.5)\n"
           "  --ad-reward-after S    seconds of a rewarded video before its reward (default 5)\n"
           "  --ad-close-after S     seconds before an interstitial can be closed (default 1)\n"
           "  --ad-banner-refresh S  seconds between banner reloads, 0 never (default 30)\n"
           "  --ad-seed N            seed of the ad fill decisions (default 1)\n"
           "  --ad-reward-after-close  deliver a reward only after its video closed\n"
           "  --social-delay S       seconds the social SDK takes to start (default 0.5)\n"
           "  --social-fail          the social SDK fails to start\n"
           "  --offline / --online   report the internet as unreachable / reachable\n";
}

}  // namespace kr
