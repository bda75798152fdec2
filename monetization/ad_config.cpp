/*
 * Supplies the ad settings and the SDK key, each built on first use and kept for the rest of the
 * process. sdkKey() passes the environment value through sdkKeyFromSetting(), which takes it only
 * in the right form and otherwise falls back to the built-in key.
 */
#include "monetization/ad_config.h"

#include <cstdio>
#include <cstdlib>

namespace kr {

namespace {

// The value shipped with the build; a deployment sets KICKRUN_AD_SDK_KEY instead of
// editing code, so the key need not live in the source of a release.
constexpr const char* kBuiltInSdkKey =
    "PbHtzHlzhydU6qSveSdXytP35mcFstFTMcGSAYdimFmLr19_TLmAMBu48PHmHdeyC8PNFIsg_7EqlB4J72HNWO";

}  // namespace

std::string sdkKeyFromSetting(const char* value) {
    if (!value || !*value) return kBuiltInSdkKey;
    std::string key = value;
    if (isSdkKeyForm(key)) return key;
    std::fprintf(
        stderr,
        "kickrun: KICKRUN_AD_SDK_KEY is not an ad SDK key (86 letters, digits, '-' or '_'); "
        "using the built-in key\n");
    return kBuiltInSdkKey;
}

const AdConfig& adConfig() {
    // Values follow the field order of AdConfig; all are strings, so a swapped pair would still
    // compile.
    static const AdConfig config{
        "ff0d6e9901dd2a7a", "4ebf19c399908cad",
        "8b3ef28f5fdc5efe", "https://kickrun.example.com/privacy-policy",
        "com.kickrun.game",
    };
    return config;
}

const std::string& sdkKey() {
    // Read once, so changing the environment later has no effect.
    static const std::string key = sdkKeyFromSetting(std::getenv("KICKRUN_AD_SDK_KEY"));
    return key;
}

bool isSdkKeyForm(const std::string& key) {
    if (key.size() != 86) return false;
    for (char c : key) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool isAdUnitForm(const std::string& unit) {
    // Exactly 16 characters; upper-case hex digits are refused too.
    if (unit.size() != 16) return false;
    for (char c : unit)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string masked(const std::string& secret) {
    return "****(" + std::to_string(secret.size()) + " characters)";
}

}  // namespace kr
