// The result screens on the real level scene: what killed the hero, the level's kills and
// coins, presses that began before a screen came up, tap anywhere to go on; and the settings
// switches' off look.
#include <gtest/gtest.h>

#include <functional>

#include "enemies/EnemyManager.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_image.h"
#include "objects/bomb.h"
#include "player/PlayerManager.h"
#include "scenes/bullets.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

struct ResultScreens : LevelFixture {
    SceneObject& hero() { return *gm().Player; }
    EnemyManager& firstEnemy() { return *gm().allEnemies().front()->getComponent<EnemyManager>(); }
    // An enemy a few steps behind the hero (so a running hero does not kick it), turned to
    // it, fires until the hero is down.
    SceneObject* shootHero() {
        EnemyManager& em = firstEnemy();
        for (int i = 0; i < 240 && !gm().hasGameFinished; ++i) {
            Vec3 back = hero().forward() * -1.f;
            back.y = 0;
            back = normalize(back);
            em.object().setPosition(hero().position() + back * 3.f);
            em.object().setRotation(lookRotation(back * -1.f));
            if (i % 20 == 0) em.Shoot();
            frame();
        }
        return &em.object();
    }
    // The hero bumps a bomb and stays inside its blast volume until it goes off.
    SceneObject* blowUpHero() {
        bomb* b = scene().findComponents<bomb>().front();
        Vec3 at = b->object().position();
        hero().setPosition(at + Vec3{0, 0, -0.6f});
        for (int i = 0; i < 10 && !b->countingDown(); ++i) frame();
        EXPECT_TRUE(b->countingDown());
        hero().setPosition(at + Vec3{0, 0, -1.4f});
        for (int i = 0; i < 400 && !gm().hasGameFinished; ++i) frame();
        return &b->object();
    }
    Vec2 onScreen(Vec3 world) {
        auto* cam = scene().mainCamera()->getComponent<Camera>();
        Vec3 p = cam->worldToScreenPoint(world, engine->screenSize);
        return {p.x, p.y};
    }
};

TEST_F(ResultScreens, TheLossScreenNamesWhatKilledTheHeroAndRingsIt) {
    struct Case {
        const char* what;
        SceneObject* (ResultScreens::*kill)();
        DeathCause cause;
        const char* text;
        bool wakeEnemies;  // no shots while the hero waits for a bomb
    };
    const Case cases[] = {
        {"bullet", &ResultScreens::shootHero, DeathCause::Shot, "Shot!", true},
        {"blast", &ResultScreens::blowUpHero, DeathCause::BlownUp, "Blown up!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        random.seed(7);
        load(3);
        if (c.wakeEnemies)
            gm().StartGame();
        else
            gm().hasGameFinished = false;
        run(0.5f);
        SceneObject* killer = (this->*c.kill)();
        ASSERT_TRUE(gm().hasGameFinished);
        EXPECT_FALSE(gm().playerHasWon());
        auto* pm = hero().getComponent<PlayerManager>();
        EXPECT_EQ(pm->deathCause(), c.cause);
        EXPECT_EQ(pm->killer(), killer);
        run(2.f);  // a blast slows the game down for a moment
        ASSERT_TRUE(gm().ResultFailureUI->activeInHierarchy());
        EXPECT_EQ(widget<UILabel>("DeathCause").text, c.text);
        auto& ring = widget<UIImage>("KillerRing");
        ASSERT_TRUE(ring.visible());
        Vec2 centre = screenRectOf(*engine, ring).center();
        EXPECT_LT(distance(centre, onScreen(killer->position() + Vec3{0, 1, 0})), 2.f);
        EXPECT_EQ(widget<UILabel>("LoseStats").text,
                  "Kills 0/" + std::to_string(gm().allEnemies().size()) + "     Coins +0");
        // A retry forgets the cause, and the next death is named afresh.
        click("RetryButton");
        EXPECT_EQ(pm->deathCause(), DeathCause::None);
        EXPECT_EQ(pm->killer(), nullptr);
    }
}

TEST_F(ResultScreens, TheWinScreenShowsTheKillsAndTheCoinsOfTheLevel) {
    store.setInt(keys::Coins, 40);
    load(0).StartGame();
    run(0.2f);
    gm().EnemyKilled();  // the demo's one enemy: the level is won and its coin paid
    run(3.2f);
    ASSERT_TRUE(gm().ResultSuccessUI->activeInHierarchy());
    EXPECT_EQ(widget<UILabel>("WinStats").text, "Kills 1/1     Coins +1");
    gm().RewardedVideoBonus();
    frame();
    EXPECT_EQ(widget<UILabel>("WinStats").text, "Kills 1/1     Coins +4");
}

// A finger that went down during play and is still held when a result screen comes up must
// not press the button it is lifted over; a fresh tap on it does.
TEST_F(ResultScreens, APressBegunInPlayNeverPressesAResultButton) {
    for (const char* name : {"RetryButton", "RewardButtonLose"}) {
        SCOPED_TRACE(name);
        random.seed(7);
        load(3).StartGame();
        run(0.3f);
        int presses = 0;
        UIButton& target = widget<UIButton>(name);
        auto handler = target.onClick;
        target.onClick = [&presses, handler] {
            ++presses;
            handler();
        };
        Vec2 at = screenRectOf(*engine, target).center();
        engine->pointer.press(at + Vec2{0, 160});  // steering, below the button
        frame();
        engine->pointer.moveTo(at);
        // A stray bullet meets the running hero.
        for (int i = 0; i < 120 && !gm().hasGameFinished; ++i) {
            if (i % 30 != 0) {
                frame();
                continue;
            }
            SceneObject& b = scene().spawn(bulletTemplate(0));
            b.setPosition(hero().position() + hero().forward() * 1.2f + Vec3{0, 1, 0});
            b.setRotation(lookRotation(hero().forward() * -1.f));
            frame();
        }
        ASSERT_TRUE(gm().hasGameFinished);
        run(1.2f);
        ASSERT_TRUE(gm().ResultFailureUI->activeInHierarchy());
        ASSERT_TRUE(target.clickable());
        engine->pointer.moveTo(at + Vec2{4, 0});
        frame();
        engine->pointer.release(at);
        frame();
        EXPECT_EQ(presses, 0);
        EXPECT_TRUE(gm().ResultFailureUI->activeInHierarchy());
        click(name);
        EXPECT_EQ(presses, 1);
    }
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

TEST_F(ResultScreens, TapAnywhereOnTheWinScreenGoesOnOnceTheContinueButtonWorks) {
    load(0).StartGame();
    frame();
    gm().EnemyKilled();
    run(3.2f);
    ASSERT_TRUE(gm().ResultSuccessUI->activeInHierarchy());
    const int loads = engine->loadsDone();
    const Vec2 field{120, 820};  // low on the screen, on no button
    auto tap = [&] {
        engine->pointer.press(field);
        frame();
        engine->pointer.release(field);
        frame();
    };
    tap();  // the continue button is still locked
    EXPECT_EQ(engine->loadsDone(), loads);
    run(2.6f);
    ASSERT_TRUE(gm().LevelCompletedTapToContinueButton->clickable());
    tap();
    EXPECT_EQ(engine->loadsDone(), loads + 1);  // the next level
    EXPECT_EQ(store.getInt(keys::Level, 0), 1);
}

// The settings switches' off look: the caption and its cross side by side, not overlapping.
using SettingsPanel = LevelFixture;
TEST_F(SettingsPanel, ASwitchedOffCaptionKeepsClearOfItsCross) {
    load(1);
    click("SettingsButton");
    for (const char* sw : {"SoundSwitch", "VibrationSwitch"}) {
        SCOPED_TRACE(sw);
        click(sw);
        auto& caption = widget<UILabel>(std::string(sw) + "OffText");
        auto& cross = widget<UIImage>(std::string(sw) + "OffCross");
        ASSERT_TRUE(caption.visible() && cross.visible());
        UiRect a = screenRectOf(*engine, caption), b = screenRectOf(*engine, cross);
        EXPECT_TRUE(a.min.x >= b.max.x || a.max.x <= b.min.x);
        // Wide enough for "Vibration: OFF" at its size (about 0.6 of the glyph height a letter).
        EXPECT_GE(a.size().x, caption.text.size() * caption.fontSize * 0.6f);
    }
}

}  // namespace
}  // namespace kr::test
