// The level flow on the real level scene: menu, play, kills and death, the single result, the
// finish sequence, next level and retry.
#include <ostream>
#include <string>

#include "enemies/EnemyManager.h"
#include "engine/audio/audio_source.h"
#include "engine/render/material.h"
#include "engine/ui/ui_button.h"
#include "objects/FloorManager.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

// Adds nothing to the fixture. The level and its labels are built from the store as it stands at
// load time, so a test writes its keys before load() or openScene(), then drives the outcome by
// calling EnemyKilled() and PlayerKilled() on the manager.
class LevelFlow : public LevelFixture {};

TEST_F(LevelFlow, FreshInstallLoadsTheDemoLevel) {
    // The key is removed rather than set to 0, so this covers a store that has never held a level.
    store.erase(keys::Level);
    engine->openScene(kLevelScene);
    GameManager& m = gm();
    EXPECT_EQ(text(m.LeveGameUI), "Demo Level");
    EXPECT_EQ(text(m.EnemyCountUI), "1/1");
    EXPECT_EQ(text(m.BonusCoinsCountShowText), "+3$");
    ASSERT_EQ(analytics.named("tutorial").size(), 1u);
    EXPECT_EQ(std::get<std::string>(*analytics.named("tutorial")[0]->params.find("step_name")),
              "01_ParkourFightMove");
    ASSERT_TRUE(m.DemoLevel->activeSelf());
    // The hint is found by position, as the last child of DemoLevel; a child added after it would
    // make these checks look at another object. It is hidden in the menu, shown by Play and hidden
    // again by the first kill.
    SceneObject* hint = m.DemoLevel->child(m.DemoLevel->childCount() - 1);
    EXPECT_FALSE(hint->activeSelf());
    // The flag is already true in the menu, before any attempt: it means that no attempt is
    // running, not only that one has ended. Play clears it.
    EXPECT_TRUE(m.hasGameFinished);
    EXPECT_TRUE(m.MainMenuUI->activeSelf());

    click("PlayButton");
    EXPECT_FALSE(m.hasGameFinished);
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_FALSE(m.MainMenuUI->activeSelf());
    EXPECT_TRUE(m.JoyStickObject->activeSelf());
    EXPECT_EQ(store.getInt(keys::LevelCount), 1);

    m.EnemyKilled();
    EXPECT_FALSE(hint->activeSelf());
    EXPECT_EQ(store.getInt(keys::Level), 1);
    EXPECT_EQ(text(m.EnemyCountUI), "0/1");
}

TEST_F(LevelFlow, LabelsAtLoad) {
    // 249 and 250 sit on either side of the point where the indicator turns on. The check at 249
    // accepts a missing indicator object as well as a hidden one; the check at 250 needs the
    // object to exist.
    store.setInt(keys::Coins, 249);
    GameManager& m = load(7);
    EXPECT_EQ(text(m.LeveGameUI), "Level 7");
    EXPECT_EQ(text(m.TotalCoinsCountUI), "249");
    EXPECT_FALSE(m.CostumeExcelemationIndicator && m.CostumeExcelemationIndicator->activeSelf());
    EXPECT_FALSE(m.DemoLevel->activeSelf());
    EXPECT_TRUE(analytics.named("tutorial").empty());

    store.setInt(keys::Coins, 250);
    GameManager& n = load(9);  // five enemies
    ASSERT_NE(n.CostumeExcelemationIndicator, nullptr);
    EXPECT_TRUE(n.CostumeExcelemationIndicator->activeSelf());
    EXPECT_EQ(text(n.EnemyCountUI), "5/5");
    // The bonus label shows three per enemy: 5 x 3 = 15 here, and 1 x 3 = 3 in the demo level.
    EXPECT_EQ(text(n.BonusCoinsCountShowText), "+15$");
}

TEST_F(LevelFlow, KillsCountDownCreditCoinsAndWinOnce) {
    GameManager& m = load(9);
    click("PlayButton");
    ASSERT_FALSE(m.hasGameFinished);
    for (auto* f : m.allFloors()) EXPECT_TRUE(f->getComponent<FloorManager>()->started());
    m.EnemyKilled();
    m.EnemyKilled();
    EXPECT_EQ(text(m.EnemyCountUI), "3/5");
    // Each kill credits one coin at once, so two kills give 2 before the level is decided. The
    // amount in the bonus label is not part of this total.
    EXPECT_EQ(store.getInt(keys::Coins), 2);
    EXPECT_EQ(text(m.TotalCoinsCountUI), "2");
    EXPECT_TRUE(m.AppreciationTextUI->activeSelf());
    EXPECT_TRUE(m.zooming());
    m.EnemyKilled();
    m.EnemyKilled();
    m.EnemyKilled();
    EXPECT_TRUE(m.hasGameFinished);
    EXPECT_TRUE(m.playerHasWon());
    EXPECT_EQ(store.getInt(keys::Level), 10);  // stored at the win, before any screen
    // A death and a further kill after the win change no result.
    m.PlayerKilled();
    m.EnemyKilled();
    // Only the result is locked after the win. The sixth kill still moves the counter, 5 - 6 = -1,
    // and still pays its coin, which makes 6.
    EXPECT_EQ(text(m.EnemyCountUI), "-1/5");
    EXPECT_EQ(store.getInt(keys::Coins), 6);
    // The list covers the whole test, so a single entry proves that the death and the extra kill
    // after the win sent no second result.
    auto finish = analytics.named("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(std::get<std::string>(*finish[0]->params.find("result")), "win");
    EXPECT_EQ(std::get<int32_t>(*finish[0]->params.find("progress")), 100);
    // Level 9 was played, but the event carries 10: the level number is advanced and stored before
    // the event is filled in.
    EXPECT_EQ(std::get<int32_t>(*finish[0]->params.find("level_number")), 10);
    EXPECT_EQ(store.getInt(keys::Level), 10);
}

TEST_F(LevelFlow, WinSequenceShowsTheScreenThenTheButton) {
    GameManager& m = load(1);
    click("PlayButton");
    m.EnemyKilled();
    // 1 + 3 x 0.35 + 1 = 3.05 s to the win screen, its button 2.5 s later.
    run(3.0f);
    EXPECT_FALSE(m.ResultSuccessUI->activeSelf());
    for (auto* f : m.allFloors())
        for (auto* c : f->getComponent<FloorManager>()->ConfettiObject->children())
            EXPECT_TRUE(c->activeSelf());
    // 3.0 s was just short of the 3.05 s mark and 3.1 s is just past it. The next 2.5 s bring the
    // total to 5.6 s, past the button's 5.55 s.
    run(0.1f);
    EXPECT_TRUE(m.ResultSuccessUI->activeSelf());
    EXPECT_FALSE(m.LevelCompletedTapToContinueButton->interactable);
    EXPECT_FALSE(m.LevelCompletedTapToContinueObject->activeSelf());
    run(2.5f);
    EXPECT_TRUE(m.LevelCompletedTapToContinueButton->interactable);
    EXPECT_TRUE(m.LevelCompletedTapToContinueObject->activeSelf());

    // Continue: the scene reloads and builds level 2.
    const int loads = engine->loadsDone();
    click("ContinueButton");
    EXPECT_EQ(engine->loadsDone(), loads + 1);
    EXPECT_EQ(text(gm().LeveGameUI), "Level 2");
    // The default of -1 tells a key that was never written from a stored index of 0.
    EXPECT_EQ(store.getInt(keys::ColorIndex, -1), -1);  // 2 is no multiple of 10
}

struct ColourCase {
    int won;           // the level won
    int storedBefore;  // "ColorIndex" before, -1 for none
};

// Names both the printed parameter and the generated test. GoogleTest allows only letters, digits
// and underscores there and wants each name unique, so -1 is spelled out instead of printing a
// minus sign.
std::string colourName(const ColourCase& c) {
    return "Won" + std::to_string(c.won) +
           (c.storedBefore < 0 ? std::string("NothingStored")
                               : "Stored" + std::to_string(c.storedBefore));
}
void PrintTo(const ColourCase& c, std::ostream* os) { *os << colourName(c); }

class ColourIndex : public LevelFlow, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourIndex, ChangesOnlyAtMultiplesOfTen) {
    const ColourCase c = GetParam();
    if (c.storedBefore >= 0) store.setInt(keys::ColorIndex, c.storedBefore);
    GameManager& m = load(c.won);
    click("PlayButton");
    // The number of kills is fixed before the first one, so the loop does not depend on what a
    // kill does to the enemy list.
    for (int i = int(m.allEnemies().size()); i > 0; --i) m.EnemyKilled();
    m.ReplayScene();
    frame();
    const int next = c.won + 1;
    EXPECT_EQ(store.getInt(keys::Level), next);
    if (next % 10 == 0) {
        // An unset index counts as 0. Winning level 9 with nothing stored must therefore write 1,
        // 2 or 3, while winning 39 with 3 stored must write 0, 1 or 2.
        const int before = c.storedBefore < 0 ? 0 : c.storedBefore;
        const int after = store.getInt(keys::ColorIndex, -1);
        EXPECT_GE(after, 0);
        EXPECT_LE(after, 3);
        EXPECT_NE(after, before);
    } else {
        EXPECT_EQ(store.getInt(keys::ColorIndex, -1), c.storedBefore);
    }
    EXPECT_EQ(text(gm().LeveGameUI), "Level " + std::to_string(next));
    // Up to level 39 the theme is L / 10 whatever is stored; from 40 on the stored index.
    const char* heroColours[] = {"0085FF", "6532DB", "FFC701", "50BFA9"};
    // Winning 12 with 2 stored leads to level 13 and theme 13 / 10 = 1, so the stored 2 has no
    // effect. At 40 the division would give 4, past the four colours, and the stored index of 0 to
    // 3 takes over.
    const int theme = next <= 39 ? next / 10 : store.getInt(keys::ColorIndex, 0);
    EXPECT_EQ(gm().playerMaterial->color, GameManager::hexToColor(heroColours[theme])) << next;
}

// The generator's pick R(L) mod 4 is 3 at level 10, 2 at 20, 0 at 40 and 1 at 80: with that
// index stored the theme must still change.
INSTANTIATE_TEST_SUITE_P(LevelFlow, ColourIndex,
                         ::testing::Values(ColourCase{9, -1}, ColourCase{39, 3}, ColourCase{12, 2},
                                           ColourCase{9, 3}, ColourCase{19, 2}, ColourCase{39, -1},
                                           ColourCase{79, 1}),
                         [](const auto& info) { return colourName(info.param); });

TEST_F(LevelFlow, RetryRestoresCounterEnemiesAndFloors) {
    GameManager& m = load(12);
    const size_t n = m.allEnemies().size();
    ASSERT_EQ(n, 6u);
    click("PlayButton");
    m.EnemyKilled();
    m.EnemyKilled();
    m.PlayerKilled();
    EXPECT_TRUE(m.hasGameFinished);
    EXPECT_EQ(store.getInt(keys::Level), 12);
    auto finish = analytics.named("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(std::get<std::string>(*finish[0]->params.find("result")), "lose");
    EXPECT_EQ(std::get<int32_t>(*finish[0]->params.find("progress")), 33);  // 2 of 6 down
    run(1.1f);
    EXPECT_TRUE(m.ResultFailureUI->activeSelf());

    // Retry resets the loaded scene in place: m and the objects it lists stay in use below. The
    // continue button after a win loads the scene again instead.
    click("RetryButton");
    EXPECT_EQ(engine->activeScene().name(), "Level");
    EXPECT_EQ(text(m.EnemyCountUI), "6/6");
    EXPECT_EQ(m.enemiesStanding(), 6);
    // The two coins earned in the lost attempt are kept, although the enemy counter goes back to
    // full.
    EXPECT_EQ(store.getInt(keys::Coins), 2);
    EXPECT_EQ(store.getInt(keys::Level), 12);
    EXPECT_TRUE(m.MainMenuUI->activeSelf());
    EXPECT_FALSE(m.ResultFailureUI->activeSelf());
    EXPECT_FALSE(m.JoyStickObject->activeSelf());
    EXPECT_TRUE(m.hasGameFinished);
    for (auto* f : m.allFloors()) EXPECT_FALSE(f->getComponent<FloorManager>()->started());
    for (auto* e : m.allEnemies()) {
        auto* em = e->getComponent<EnemyManager>();
        EXPECT_FALSE(em->enabled());
        EXPECT_FALSE(em->isDead);
        EXPECT_TRUE(e->activeSelf());
    }
    // Play again: a fresh attempt of the same level.
    click("PlayButton");
    EXPECT_FALSE(m.hasGameFinished);
    EXPECT_EQ(store.getInt(keys::LevelCount), 2);
    for (auto* f : m.allFloors()) EXPECT_TRUE(f->getComponent<FloorManager>()->started());
}

TEST_F(LevelFlow, DemoRetryPutsTheEnemyBackAtTheOrigin) {
    GameManager& m = load(0);
    click("PlayButton");
    // The pointer is read again after the retry, so the check also relies on the same enemy object
    // being put back rather than replaced.
    SceneObject* enemy = m.allEnemies().front();
    enemy->setPosition({1.5f, 0, 2});
    enemy->setEulerAngles({0, 90, 0});
    m.PlayerKilled();
    run(1.1f);
    m.ReplayScene();
    EXPECT_NEAR(length(enemy->position()), 0, 1e-4f);
    EXPECT_NEAR(enemy->eulerAngles().y, 0, 1e-3f);
    EXPECT_EQ(text(m.EnemyCountUI), "1/1");
}

TEST_F(LevelFlow, TimerRunsInGameTimeAndResetsAtStartAndFinish) {
    GameManager& m = load(1);
    run(0.5f);
    // The timer already runs in the menu. Play has to reset it, or the menu's half second would
    // count towards the attempt.
    EXPECT_NEAR(m.levelTime(), 0.5f, 0.02f);
    click("PlayButton");
    EXPECT_LT(m.levelTime(), 0.05f);
    run(1.0f);
    EXPECT_NEAR(m.levelTime(), 1.0f + 1.f / 60, 0.03f);
    m.PlayerKilled();
    EXPECT_EQ(m.levelTime(), 0.f);
    auto finish = analytics.named("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    // The event carries whole seconds, about 1.02 s going out as 1. It must read the timer before
    // the finish clears it, since levelTime() is 0 by now.
    EXPECT_EQ(std::get<int32_t>(*finish[0]->params.find("time")), 1);
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

TEST_F(LevelFlow, DamagedStoredValuesFallBackSafely) {
    store.setInt(keys::Level, -5);
    engine->openScene(kLevelScene);
    EXPECT_EQ(text(gm().LeveGameUI), "Demo Level");
    EXPECT_TRUE(gm().DemoLevel->activeSelf());

    // Level 45 is past 39, so the stored index is really used here; 17 is outside 0 to 3 and ends
    // up as theme 0.
    store.setInt(keys::ColorIndex, 17);
    GameManager& m = load(45);
    EXPECT_EQ(m.playerMaterial->color, GameManager::hexToColor("0085FF"));  // theme 0

    // One below the largest 32-bit integer, the last level that can still advance. Winning it
    // stores the maximum, and winning the maximum leaves it there.
    GameManager& top = load(2147483646);
    EXPECT_EQ(top.allFloors().size(), 7u);
    click("PlayButton");
    for (size_t i = top.allEnemies().size(); i > 0; --i) top.EnemyKilled();
    EXPECT_EQ(store.getInt(keys::Level), 2147483647);
    GameManager& last = load(2147483647);
    click("PlayButton");
    for (size_t i = last.allEnemies().size(); i > 0; --i) last.EnemyKilled();
    EXPECT_EQ(store.getInt(keys::Level), 2147483647);  // never wraps to a negative level
}

TEST_F(LevelFlow, KillFeedbackStartsOverOnEveryKill) {
    GameManager& m = load(9);
    click("PlayButton");
    auto* sound = m.KillFeedback->getComponent<AudioSource>();
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->isPlaying());
    m.EnemyKilled();
    EXPECT_TRUE(m.KillFeedback->activeSelf());
    EXPECT_TRUE(sound->isPlaying());
    // The zoom of the first kill is not restarted by the second.
    frame();
    // Taken one frame into the zoom. A zoom restarted by the second kill would drop the camera
    // back towards its start offset, so the later distance may not be smaller than this one, apart
    // from float noise.
    Vec3 during = m.object().localPosition();
    m.EnemyKilled();
    frame();
    EXPECT_TRUE(m.zooming());
    EXPECT_GT(distance(m.object().localPosition(), m.cameraStartOffset()),
              distance(during, m.cameraStartOffset()) - 1e-4f);
    run(1.2f);
    EXPECT_FALSE(m.zooming());
    EXPECT_LT(distance(m.object().localPosition(), m.cameraStartOffset()), 0.1f);
}

}  // namespace
}  // namespace kr::test
