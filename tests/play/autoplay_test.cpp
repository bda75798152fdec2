// The built-in player wins level 1 headless through the real game: menus by button presses,
// the hero by dragging the pointer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "app/autoplay.h"
#include "app/game.h"
#include "core/settings_keys.h"

namespace kr::test {
namespace {

TEST(Autoplay, WinsLevelOneHeadlessAndStoresLevelTwo) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kickrun_autoplay_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    app::Options options;
    options.dataDir = dir.string();
    options.headless = true;
    auto game = app::makeGame(options);
    Engine& engine = *game->engine;
    ASSERT_TRUE(engine.services.settings);
    engine.services.settings->setInt(keys::Level, 1);
    std::vector<std::string> lines;
    app::AutoplayOptions ao;
    ao.levels = 1;
    ao.tries = 1;
    ao.print = [&](const std::string& l) { lines.push_back(l); };
    app::AutoplayResult r = app::runAutoplay(engine, ao);
    EXPECT_EQ(r.wins, 1) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(r.kills, 1);
    EXPECT_EQ(engine.services.settings->getInt(keys::Level, 0), 2);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "level 1 start attempt 1 enemies 1");
    game.reset();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kr::test
