// The built-in player on the real level scene, steering through the pointer as an autoplay run
// does, against calm enemies placed and held by hand: it goes round every drawn cone and fells
// them unseen.
#include "app/pilot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemies/Bullet.h"
#include "enemies/EnemyManager.h"
#include "engine/navigation/nav_agent.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "player/PlayerManager.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

class PilotPlay : public LevelFixture {
  protected:
    static constexpr float kDt = 1 / 60.f;

    // Level `level` under way, its parkour pieces taken away so only the cones are in the way
    // (its bombs stay). The hero starts at (0, -3.5) facing +z.
    GameManager& start(int level) {
        random.seed(1);
        engine->time.timeScale = 1;  // a kill's slow motion may outlast the last level
        GameManager& g = load(level);
        for (auto& o : scene().objects())
            if (o->tag.find("Parkour") != std::string::npos) o->setActive(false);
        g.StartGame();
        frame();
        return g;
    }
};

struct Placed {
    Vec3 at, facing;
};

TEST_F(PilotPlay, GoesRoundCalmEnemiesConesAndFellsThemUnseen) {
    struct Case {
        const char* what;
        int level;                   // levels 1 and 7 have one and two enemies on the first floor
        std::vector<Placed> placed;  // the first floor's enemies in turn
    };
    const Case cases[] = {
        {"turned across the way, to the left", 1, {{{0, 0, 3}, {-1, 0, 0}}}},
        {"turned across the way, to the right", 1, {{{0, 0, 3}, {1, 0, 0}}}},
        {"turned away", 1, {{{0, 0, 3}, {0, 0, 1}}}},
        {"a guard's cone across the way", 7, {{{0, 0, 3}, {0, 0, 1}}, {{2, 0, 0}, {-1, 0, 0}}}},
        {"a guard watching the target's back",
         7,
         {{{0, 0, 3}, {-1, 0, 0}}, {{2.5f, 0, 1}, {-1, 0, 0.5f}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameManager& g = start(c.level);
        std::vector<EnemyManager*> enemies;
        std::vector<NavAgent*> agents;
        for (SceneObject* e : g.allEnemies()) {
            if (enemies.size() == c.placed.size()) break;
            const Placed& p = c.placed[enemies.size()];
            enemies.push_back(e->getComponent<EnemyManager>());
            agents.push_back(e->getComponent<NavAgent>());
            ASSERT_TRUE(agents.back()->warp(p.at));
            e->setRotation(lookRotation(p.facing));
        }
        ASSERT_EQ(enemies.size(), c.placed.size());

        app::Pilot pilot(*engine);
        auto standing = [&] {
            int n = 0;
            for (EnemyManager* e : enemies) n += !e->isDead;
            return n;
        };
        bool seen = false;
        // Within the autoplay's limit of 30 s without a kill, past which an attempt is stuck.
        for (float t = 0; t < 30 && standing() > 0 && !g.hasGameFinished; t += kDt) {
            for (NavAgent* a : agents) a->setStopped(true);  // no roaming: the cones stay put
            pilot.steer(scene());
            frame();
            for (EnemyManager* e : enemies) seen |= e->foundPlayerCanAttack;
        }
        pilot.letGo();
        frame();
        EXPECT_EQ(standing(), 0);
        EXPECT_FALSE(seen);
    }
}

// A shot crossing the hero's way while it runs in at a calm target, as an enemy's gun fires it: a
// hero that stands is hit by the one from ahead; the pilot steps out of each and fells the target.
TEST_F(PilotPlay, StepsOutOfAShotAcrossItsWayAndStillFellsTheTarget) {
    struct Case {
        const char* what;
        Vec3 from, dir;  // the shot's start on the ground and its way
        bool steer;
    };
    const Case cases[] = {
        {"from ahead, standing", {0, 0, 1.5f}, {0, 0, -1}, false},
        {"from ahead", {0, 0, 1.5f}, {0, 0, -1}, true},
        {"from ahead, a little to the left", {-0.3f, 0, 1.5f}, {0, 0, -1}, true},
        {"across from the left", {-3, 0, -1}, {1, 0, 0}, true},
        {"across from the right", {3, 0, -1}, {-1, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameManager& g = start(1);
        SceneObject* target = g.allEnemies().front();
        auto* em = target->getComponent<EnemyManager>();
        auto* agent = target->getComponent<NavAgent>();
        ASSERT_TRUE(agent->warp({0, 0, 3}));
        target->setRotation(lookRotation({0, 0, 1}));  // turned away: never sees the hero
        ASSERT_FALSE(em->Bullet.empty());
        SceneObject& shot = scene().spawn(em->Bullet.front());
        auto* b = shot.getComponent<Bullet>();
        ASSERT_NE(b, nullptr);
        b->EnemyType = 0;
        b->Player = g.Player;
        shot.setPosition(c.from + Vec3{0, target->position().y + 1.05f, 0});
        shot.setRotation(lookRotation(c.dir));

        app::Pilot pilot(*engine);
        auto* hero = g.Player->getComponent<PlayerManager>();
        for (float t = 0; t < 20 && !em->isDead && !g.hasGameFinished; t += kDt) {
            agent->setStopped(true);
            if (c.steer) pilot.steer(scene());
            frame();
        }
        pilot.letGo();
        frame();
        EXPECT_EQ(hero->deadByBullet(), !c.steer);
        EXPECT_EQ(em->isDead, c.steer);
        EXPECT_FALSE(em->foundPlayerCanAttack);
    }
}

}  // namespace
}  // namespace kr::test
