/*
 * Checks the parts that dress and present the hero in the menus, plus the rating stars.
 * CustomizePlayer must leave only the stored skin's objects active, AutoRotate must turn and scale
 * the figure and put it in its victory pose, and RateStarsScript must light stars up to the one
 * pressed. The fixture's engine reads the same in-memory settings the tests write to, so a skin
 * number is stored first and the scene is built, or the skin changed, afterwards.
 */
#include <gtest/gtest.h>

#include "core/settings_keys.h"
#include "engine/animation/animator.h"
#include "engine/scene/engine.h"
#include "frontend/AutoRotate.h"
#include "frontend/CustomizePlayer.h"
#include "frontend/RateStarsScript.h"
#include "player/PlayerManager.h"
#include "player/PlayerMovement.h"
#include "scenes/hero.h"
#include "services/settings_store.h"

using namespace kr;

namespace {

struct Model : ::testing::Test {
    // Declared before the engine because the engine is constructed with a pointer to it; members
    // are destroyed in reverse order, so the store also outlives the engine.
    MemorySettingsStore settings;
    Services sv() {
        Services s;
        s.settings = &settings;
        return s;
    }
    Engine engine{sv()};
    std::vector<std::vector<SceneObject*>> pieces;
    CustomizePlayer* dress = nullptr;

    void SetUp() override {
        engine.addScene("x", [](Scene&) {});
    }
    // Can be called repeatedly: it opens the scene anew and replaces the object pointers of the
    // previous build. The sets are filled inside the build, because worn() is checked right after
    // it without a step.
    void build() {
        engine.openScene(0);
        Scene& s = engine.activeScene();
        s.build([&] {
            auto& hero = s.createObject("Hero");
            dress = &hero.addComponent<CustomizePlayer>();
            pieces.assign(8, {});
            for (int k = 0; k < 8; ++k) {
                for (int i = 0; i < 2; ++i) pieces[k].push_back(&s.createObject("piece", &hero));
                *dress->set(k) = pieces[k];
            }
        });
    }
    // A set is listed only if both of its objects are active, and a result with more than one
    // number would mean that costumes overlap.
    std::vector<int> worn() const {
        std::vector<int> out;
        for (int k = 0; k < 8; ++k)
            if (pieces[k][0]->activeSelf() && pieces[k][1]->activeSelf()) out.push_back(k);
        return out;
    }
};

}  // namespace

// 8 is the first number past the eight sets; like the negative and the huge one it must leave all
// sets hidden, not fall back to skin 0.
TEST_F(Model, WearsTheStoredSkinOnlyAndNothingForBadNumbers) {
    struct Case {
        int stored;
        std::vector<int> expect;
    };
    for (const Case& c :
         {Case{0, {0}}, Case{3, {3}}, Case{7, {7}}, Case{8, {}}, Case{-1, {}}, Case{99999, {}}}) {
        settings.setInt(keys::CurrentCar, c.stored);
        build();
        EXPECT_EQ(worn(), c.expect) << "CurrentCar " << c.stored;
    }
    settings.setInt(keys::CurrentCar, 5);
    // The last case above left nothing worn, so set 5 can only appear because ChangeSkin() reads
    // the setting again, without a rebuild.
    dress->ChangeSkin();
    EXPECT_EQ(worn(), std::vector<int>{5});
}

TEST_F(Model, FreshInstallWearsSkinZero) {
    build();
    EXPECT_EQ(worn(), std::vector<int>{0});
}

TEST_F(Model, TurntableSpinsAtTenTimesScaleInVictoryPose) {
    engine.openScene(0);
    Scene& s = engine.activeScene();
    auto graph = std::make_shared<AnimGraph>();
    graph->addBool("hasWon");
    graph->addState("idle", 1, true);
    AutoRotate* spin = nullptr;
    Animator* anim = nullptr;
    SceneObject* confetti = nullptr;
    s.build([&] {
        auto& root = s.createObject("ShopHero");
        auto& model = s.createObject("model", &root);
        anim = &model.addComponent<Animator>();
        anim->graph = graph;
        spin = &root.addComponent<AutoRotate>();
        spin->speed = 45;
        confetti = &s.createObject("confetti");
        spin->Cofetti = confetti;
    });
    // True straight after the build, before any step has run.
    EXPECT_TRUE(anim->getBool("hasWon"));
    // 50 steps of 0.02 s make one second, so a speed of 45 gives a turn of 45 degrees.
    for (int i = 0; i < 50; ++i) engine.step(0.02f);
    SceneObject& root = spin->object();
    EXPECT_EQ(root.localScale(), (Vec3{10, 10, 10}));
    EXPECT_NEAR(root.localEulerAngles().y, 45.f, 0.05f);

    struct Watch : Component {
        int restarts = 0;
        void onActivate() override { ++restarts; }
    };
    auto& watch = confetti->addComponent<Watch>();
    // Discards any activation counted while the component was being added, so the 1 below belongs
    // to DressChange() alone. It restarts the confetti by activating it again and leaves it
    // active.
    watch.restarts = 0;
    spin->DressChange();
    EXPECT_EQ(watch.restarts, 1);
    EXPECT_TRUE(confetti->activeSelf());
}

TEST(RateStars, LightsTheFirstStarsUpToThePressedOne) {
    Engine engine;
    engine.addScene("x", [](Scene&) {});
    engine.openScene(0);
    Scene& s = engine.activeScene();
    auto& dialog = s.createObject("RateUs");
    auto& stars = dialog.addComponent<RateStarsScript>();
    for (int i = 0; i < 5; ++i) stars.Stars.push_back(&s.createObject("star", &dialog));
    auto lit = [&] {
        int n = 0;
        for (auto* st : stars.Stars) n += st->activeSelf();
        return n;
    };
    // -1 stands for no star pressed yet, which differs from a rating of 0.
    EXPECT_EQ(stars.SelectedRating(), -1);
    stars.ClickedStar(5);
    EXPECT_EQ(lit(), 5);
    stars.ClickedStar(3);
    EXPECT_EQ(lit(), 3);
    // The pressed number counts from one and the list from zero: a rating of 3 lights indices 0 to
    // 2 and leaves index 3 dark.
    EXPECT_TRUE(stars.Stars[2]->activeSelf());
    EXPECT_FALSE(stars.Stars[3]->activeSelf());
    stars.ClickedStar(0);
    EXPECT_EQ(lit(), 0);
    stars.ClickedStar(9);  // more than there are stars: all of them
    EXPECT_EQ(lit(), 5);
    // The rating keeps the number passed in, even though only five stars can light up.
    EXPECT_EQ(stars.SelectedRating(), 9);
}

// Adding AutoRotate to the regular hero within the same build is enough to turn off both
// components and set the victory pose; no step is needed.
TEST_F(Model, TurntableHeroNeitherFightsNorSteers) {
    engine.openScene(0);
    Scene& s = engine.activeScene();
    SceneObject* hero = nullptr;
    s.build([&] {
        hero = &buildHero(s);
        hero->addComponent<AutoRotate>();
    });
    EXPECT_FALSE(hero->getComponent<PlayerManager>()->enabled());
    EXPECT_FALSE(hero->getComponent<PlayerMovement>()->enabled());
    EXPECT_TRUE(hero->child(0)->getComponent<Animator>()->getBool("hasWon"));
}
