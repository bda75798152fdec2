// A run that draws nothing leaves the guns off the hands, and plays exactly as a drawn one: the
// same level, seed and finger give the same hero, enemies, shots and bodies, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/settings_keys.h"
#include "enemies/EnemyManager.h"
#include "enemies/GunManager.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "scenes/game_scenes.h"
#include "scenes/level_scene.h"
#include "services/settings_store.h"

namespace kr::test {
namespace {

struct Game {
    MemorySettingsStore store;
    Random random{77};
    std::unique_ptr<Engine> engine;

    Game(int level, bool drawn) {
        store.setInt(keys::NeedToShowGDPR, 1);
        store.setInt(keys::Level, level);
        Services s;
        s.settings = &store;
        s.random = &random;
        engine = std::make_unique<Engine>(s);
        engine->drawsFrames = drawn;
        registerScenes(*engine);
        engine->openScene(kLevelScene);
        levelGameManager(engine->activeScene())->StartGame();
    }
    GameManager& gm() { return *levelGameManager(engine->activeScene()); }

    // A finger held down and swung round, so the hero runs into the enemies' sight.
    void play(float seconds) {
        const Vec2 at{270, 700};
        engine->pointer.press(at);
        for (int i = 0; i < int(seconds * 60); ++i) {
            const float a = float(i) * 0.01f;
            engine->pointer.moveTo({at.x + 80 * std::sin(a), at.y - 80 * std::cos(a)});
            engine->step(1.f / 60);
        }
        engine->pointer.release(at);
    }
};

// What only the picture places: the guns in the hands and the fallen bodies.
bool drawnOnly(const SceneObject& o) {
    for (const SceneObject* p = &o; p; p = p->parent())
        if (p->name == "GunPoint" || p->name == "RagDoll" || p->getComponent<GunManager>())
            return true;
    return false;
}

// Every object but those only drawn: name, showing, placement, as bits.
std::vector<unsigned char> playState(Scene& scene) {
    std::vector<unsigned char> out;
    auto put = [&](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        out.insert(out.end(), b, b + n);
    };
    for (const auto& root : scene.objects()) {
        if (drawnOnly(*root)) continue;
        put(root->name.data(), root->name.size());
        const bool shown = root->activeInHierarchy();
        const Vec3 pos = root->position();
        const Quat rot = root->rotation();
        put(&shown, sizeof shown);
        put(&pos, sizeof pos);
        put(&rot, sizeof rot);
    }
    return out;
}

TEST(UndrawnPlay, PlaysAsADrawnRunWithTheGunsLeftOffTheHands) {
    for (int level : {7, 31}) {
        SCOPED_TRACE(level);
        Game drawn(level, true), undrawn(level, false);
        drawn.play(12);
        undrawn.play(12);
        EXPECT_EQ(playState(drawn.engine->activeScene()), playState(undrawn.engine->activeScene()));
        EXPECT_EQ(drawn.gm().enemiesStanding(), undrawn.gm().enemiesStanding());

        // Drawn, each shown gun is up in its enemy's hand; undrawn, it stays at the model's
        // feet, where it was built.
        int held = 0, left = 0;
        for (Game* g : {&drawn, &undrawn})
            for (SceneObject* e : g->gm().allEnemies()) {
                auto* em = e->getComponent<EnemyManager>();
                ASSERT_NE(em, nullptr);
                for (SceneObject* gun : em->Guns) {
                    if (!gun->activeInHierarchy() || em->isDead) continue;
                    const Vec3 off = gun->position() - e->position();
                    if (g == &drawn) {
                        EXPECT_GT(off.y, 0.4f) << e->name;
                        EXPECT_LT(length(off), 2.f) << e->name;
                        ++held;
                    } else {
                        EXPECT_LT(std::fabs(off.y), 0.1f) << e->name;
                        ++left;
                    }
                }
            }
        EXPECT_GT(held, 0);
        EXPECT_GT(left, 0);
    }
}

}  // namespace
}  // namespace kr::test
