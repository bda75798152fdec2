// The social SDK simulator: one completion after the delay, success or not, from update().
#include "services/social_simulator.h"

#include <gtest/gtest.h>

#include <vector>

namespace kr {
namespace {

// A failed start also calls the completion, so callers must ask isInitialised() for the outcome.
TEST(SocialSimulator, CompletesOnceAfterTheDelayEitherWay) {
    for (bool succeed : {true, false}) {
        SocialSimulatorOptions o;
        o.initDelay = 0.3f;
        o.succeed = succeed;
        std::vector<std::string> log;
        SocialSimulator social(o, [&](const std::string& l) { log.push_back(l); });
        int done = 0;
        social.initialise([&] { ++done; }, nullptr);
        EXPECT_EQ(done, 0);
        EXPECT_TRUE(social.initialising());
        // Adding 100 would make a wrongly accepted second call stand out from the first one's
        // single count.
        social.initialise([&] { done += 100; }, nullptr);  // while running: ignored
        social.update(0.2f);
        EXPECT_EQ(done, 0);
        // The steps add up: 0.2 is short of the 0.3 delay, 0.4 is past it.
        social.update(0.2f);
        EXPECT_EQ(done, 1) << succeed;
        EXPECT_EQ(social.isInitialised(), succeed);
        social.update(5);
        EXPECT_EQ(done, 1);
        social.activateApp();
        EXPECT_EQ(social.activations(), succeed ? 1 : 0);
        EXPECT_EQ(log.size(), succeed ? 1u : 3u);  // ignored call; failure; activate refused
    }
}

// setGameShown only queues the change. The next update() delivers each one in order, so a quick
// hide and show arrive as two calls, not as none.
TEST(SocialSimulator, VisibilityHooksArriveFromUpdate) {
    SocialSimulator social;
    std::vector<bool> seen;
    social.initialise([] {}, [&](bool shown) { seen.push_back(shown); });
    social.update(1);
    social.setGameShown(false);
    social.setGameShown(true);
    EXPECT_TRUE(seen.empty());
    social.update(0.016f);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST(SocialSimulator, InitialiseAfterSuccessReportsAgainAtOnce) {
    SocialSimulator social;
    int done = 0;
    social.initialise([&] { ++done; }, nullptr);
    social.update(1);
    social.initialise([&] { ++done; }, nullptr);
    // One short step is enough here, since a repeated start does not wait for the delay again.
    social.update(0.016f);
    EXPECT_EQ(done, 2);
}

}  // namespace
}  // namespace kr
