// The desktop bundle: one data folder, every service reachable through the view.
#include "services/local_services.h"

#include <gtest/gtest.h>

#include "core/settings_keys.h"
#include "tests/services/temp_dir.h"

namespace kr {
namespace {

TEST(LocalServices, ViewPointsIntoOneBundleOverOneDataFolder) {
    test::TempDir dir;
    LocalServicesOptions o;
    o.reachable = false;
    o.seed = 5;
    {
        auto local = LocalServices::create(dir.path(), o);
        Services s = local->view();
        ASSERT_TRUE(s.settings && s.haptics && s.urls && s.reachability && s.clock && s.random);
        EXPECT_EQ(s.settings, &local->settings());
        EXPECT_TRUE(local->settings().persistent());
        EXPECT_FALSE(s.reachability->reachable());
        s.settings->setInt(keys::Vibrate, 0);
        EXPECT_GT(s.clock->nowUtc(), 1'700'000'000);
    }
    auto again = LocalServices::create(dir.path(), o);
    EXPECT_EQ(again->view().settings->getInt(keys::Vibrate, 1), 0);
    // The same seed gives the same sequence.
    Random ref(5);
    EXPECT_EQ(again->random().range(0, 1000000), ref.range(0, 1000000));
}

}  // namespace
}  // namespace kr
