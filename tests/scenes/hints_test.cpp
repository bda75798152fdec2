// First-time hints on the real level scene: each shows when its thing is first met, once per
// install, and never again after a restart.
#include "scenes/hints.h"

#include <gtest/gtest.h>

#include "enemies/EnemyManager.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_image.h"
#include "objects/bomb.h"
#include "scenes/bullets.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

struct Hints : LevelFixture {
    // A new engine on the same store, as after closing and reopening the app.
    void restart() {
        Services s = engine->services;
        engine.reset();
        engine = std::make_unique<Engine>(s);
        registerScenes(*engine);
    }
    // The text of the hint plate showing now, or "" when none shows.
    std::string shown(const char* plateText = "HintText") {
        auto* l = findWidget<UILabel>(*engine, plateText);
        return l && l->visible() && l->opacity > 0.f ? l->text : "";
    }
    // The camera swings to the hero at the start, bringing the woken enemies into view.
    void wait() { run(1.5f); }
    void bulletNearby() {
        SceneObject& b = scene().spawn(bulletTemplate(0));
        b.setPosition(gm().Player->position() + Vec3{3, 1, 3});
    }
    void walkUpToABomb() {
        bomb* b = scene().findComponents<bomb>().front();
        gm().Player->setPosition(b->object().position() + Vec3{0, 0, -2.5f});
    }
    void runAtAParkourPiece() {
        SceneObject* piece = gm().ParkourHolder->child(0);
        SceneObject& hero = *gm().Player;
        hero.setPosition(piece->position() + Vec3{0, 0, -3});
        hero.setRotation(lookRotation(Vec3{0, 0, 1}));
    }
    void disarmEnemies() {
        for (SceneObject* e : gm().allEnemies()) e->getComponent<EnemyManager>()->Bullet.clear();
    }
    void markSeenExcept(Hint keep) {
        for (Hint h : {Hint::Steer, Hint::Cone, Hint::Bullet, Hint::Bomb, Hint::Parkour})
            if (h != keep) store.setInt(hintKey(h), 1);
    }
};

TEST_F(Hints, TheSteeringHintShowsOnTheFirstDemoAndNeverAfterARestart) {
    load(0).StartGame();
    run(0.5f);
    EXPECT_EQ(shown("DemoHintPlateText"), hintText(Hint::Steer));
    EXPECT_EQ(store.getInt(hintKey(Hint::Steer), 0), 1);
    EXPECT_EQ(shown(), "");  // the demo enemy's cone waits for a level where it matters
    // Its plate stays clear of the hero.
    auto& plate = widget<UIImage>("DemoHintPlateBack");
    auto* cam = scene().mainCamera()->getComponent<Camera>();
    Vec3 feet = cam->worldToScreenPoint(gm().Player->position(), engine->screenSize);
    Vec3 head =
        cam->worldToScreenPoint(gm().Player->position() + Vec3{0, 1.8f, 0}, engine->screenSize);
    UiRect r = screenRectOf(*engine, plate);
    EXPECT_TRUE(r.max.y < head.y || r.min.y > feet.y) << r.min.y << ".." << r.max.y;
    run(7);
    EXPECT_EQ(shown("DemoHintPlateText"), "");
    EXPECT_EQ(shown(), "");

    restart();
    load(0).StartGame();
    run(0.5f);
    EXPECT_EQ(shown("DemoHintPlateText"), "");
}

TEST_F(Hints, EachLevelHintShowsWhenItsThingIsFirstMetAndOnlyOnce) {
    struct Case {
        Hint hint;
        void (Hints::*meet)();
    };
    const Case cases[] = {
        {Hint::Cone, &Hints::wait},
        {Hint::Bullet, &Hints::bulletNearby},
        {Hint::Bomb, &Hints::walkUpToABomb},
        {Hint::Parkour, &Hints::runAtAParkourPiece},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hintText(c.hint));
        store.erase(hintKey(c.hint));
        markSeenExcept(c.hint);
        for (int attempt = 0; attempt < 2; ++attempt) {
            random.seed(3);
            load(3).StartGame();
            disarmEnemies();  // the hero lives while its hint is up
            gm().Player->setRotation(lookRotation(Vec3{0, 0, -1}));  // nothing ahead yet
            run(0.3f);
            EXPECT_EQ(shown(), "");
            (this->*c.meet)();
            run(0.3f);
            EXPECT_EQ(shown(), attempt == 0 ? hintText(c.hint) : "") << "attempt " << attempt;
            run(1.5f);
            EXPECT_EQ(store.getInt(hintKey(c.hint), 0), 1);
            restart();
        }
    }
}

// A bullet that kills at once cuts its hint short: it is not counted as seen and comes back
// on the retry.
TEST_F(Hints, AHintCutShortByTheEndOfTheLevelComesBack) {
    markSeenExcept(Hint::Bullet);
    random.seed(3);
    load(3).StartGame();
    gm().Player->setRotation(lookRotation(Vec3{0, 0, -1}));
    run(0.3f);
    bulletNearby();
    run(0.3f);
    ASSERT_EQ(shown(), hintText(Hint::Bullet));
    gm().PlayerKilled();
    run(0.2f);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(store.getInt(hintKey(Hint::Bullet), 0), 0);
    run(1.f);
    gm().ReplayScene();
    gm().StartGame();
    run(0.3f);
    bulletNearby();
    run(0.3f);
    EXPECT_EQ(shown(), hintText(Hint::Bullet));
    run(1.5f);
    EXPECT_EQ(store.getInt(hintKey(Hint::Bullet), 0), 1);
}

}  // namespace
}  // namespace kr::test
