// Command-line options of the local services.
#include "services/service_options.h"

#include <gtest/gtest.h>

#include "services/local_services.h"

namespace kr {
namespace {

// Known options are taken out of args wherever they stand, in either the "--name value" or the
// "--name=value" form, and what remains keeps its order. Flags such as --offline take no following
// word.
TEST(ServiceOptions, ReadsKnownOptionsAndLeavesTheRest) {
    std::vector<std::string> args = {"--ad-fill",
                                     "0.8",
                                     "run",
                                     "--ad-latency=0.25",
                                     "--ad-fail-display",
                                     "0.1",
                                     "--other",
                                     "--ad-seed",
                                     "42",
                                     "--social-fail",
                                     "--offline",
                                     "--ad-reward-after-close",
                                     "--ad-banner-refresh",
                                     "0"};
    LocalServicesOptions o;
    EXPECT_EQ(parseServiceOptions(args, o), "");
    // An unknown option does not swallow the word after it: --other stays, while the --ad-seed and
    // 42 behind it are still read.
    EXPECT_EQ(args, (std::vector<std::string>{"run", "--other"}));
    EXPECT_FLOAT_EQ(o.ads.fillRate, 0.8f);
    EXPECT_FLOAT_EQ(o.ads.loadLatency, 0.25f);
    EXPECT_FLOAT_EQ(o.ads.failDisplayRate, 0.1f);
    EXPECT_EQ(o.ads.seed, 42u);
    EXPECT_FLOAT_EQ(o.ads.bannerRefresh, 0);
    EXPECT_TRUE(o.ads.rewardAfterClose);
    EXPECT_FALSE(o.social.succeed);
    // The field is optional, so this also fails if --offline left it unset rather than false.
    EXPECT_EQ(o.reachable, std::optional<bool>(false));
}

TEST(ServiceOptions, BadValuesGiveAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The word after a valued option is its value even when it looks like an option, hence the
    // complaint about '--ad-fill'. An equals sign with nothing behind it supplies an empty value,
    // and the following "1" is not used instead. 4294967296 is one past the largest unsigned
    // 32-bit number.
    const Case cases[] = {
        {{"--ad-fill"}, "--ad-fill needs a value"},
        {{"--ad-fill", "1.5"}, "--ad-fill: 1.5 is outside 0 to 1"},
        {{"--ad-fill", "-0.1"}, "--ad-fill: -0.1 is outside 0 to 1"},
        {{"--ad-fill", "lots"}, "--ad-fill: 'lots' is not a number"},
        {{"--ad-fill", "nan"}, "--ad-fill: 'nan' is not a number"},
        {{"--ad-latency", "0.5s"}, "--ad-latency: '0.5s' is not a number"},
        {{"--ad-latency", "--ad-fill"}, "--ad-latency: '--ad-fill' is not a number"},
        {{"--ad-latency=", "1"}, "--ad-latency: '' is not a number"},
        {{"--ad-seed", "1.5"}, "--ad-seed: '1.5' is not a whole number"},
        {{"--ad-seed", "4294967296"}, "--ad-seed: 4294967296 is outside 0 to 4294967295"},
        {{"--offline=1"}, "--offline takes no value"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        LocalServicesOptions o;
        EXPECT_EQ(parseServiceOptions(args, o), c.message);
        // In the 1.5 and -0.1 cases this shows that the range check comes before the field is
        // written.
        EXPECT_FLOAT_EQ(o.ads.fillRate, 1.f);  // the defaults stand
    }
    EXPECT_NE(std::string(serviceOptionsUsage()).find("--ad-fill"), std::string::npos);
}

}  // namespace
}  // namespace kr
