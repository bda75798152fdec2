#pragma once
// Build settings of the ad service and the links: unit identifiers, SDK key, privacy page,
// package identifier. The SDK key is a secret: read it through sdkKey() and log only masked().
#include <string>

namespace kr {

struct AdConfig {
    std::string interstitialUnit;  // 16 lower-case hex digits
    std::string rewardedUnit;
    std::string bannerUnit;
    std::string privacyPolicyUrl;  // https only
    std::string packageId;
    std::string storeUrl() const { return "market://details?id=" + packageId; }
};

// The game's build settings.
const AdConfig& adConfig();

// The SDK key: the setting KICKRUN_AD_SDK_KEY from the environment when it has the key's
// form (86 of A-Z a-z 0-9 - _), else the built-in value. A malformed setting is reported
// once, without its text.
const std::string& sdkKey();
// The key a value of that setting gives (null or empty: not set).
std::string sdkKeyFromSetting(const char* value);
bool isSdkKeyForm(const std::string& key);
bool isAdUnitForm(const std::string& unit);
// Text safe for logs: only the length of the secret.
std::string masked(const std::string& secret);

}  // namespace kr
