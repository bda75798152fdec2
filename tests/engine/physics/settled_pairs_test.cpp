// Settled pairs keep their manifolds without a new narrowphase: a whole level run with and
// without that gives the same contact calls, step by step, down to the bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/random.h"
#include "core/settings_keys.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "scenes/game_scenes.h"
#include "scenes/level_scene.h"
#include "services/settings_store.h"
#include "tests/level/level_engine.h"

namespace kr::test {
namespace {

// Writes every contact and trigger call its object receives into a shared log.
class ContactLog : public Component {
  public:
    std::vector<std::string>* out = nullptr;
    void onContactBegin(const Contact& c) override { put("begin", c); }
    void onContactStay(const Contact& c) override { put("stay", c); }
    void onContactEnd(const Contact& c) override { put("end", c); }
    void onTriggerBegin(Collider& c) override { putTrigger("trigger begin", c); }
    void onTriggerStay(Collider& c) override { putTrigger("trigger stay", c); }
    void onTriggerEnd(Collider& c) override { putTrigger("trigger end", c); }

  private:
    void put(const char* what, const Contact& c) {
        std::string line = std::string(what) + " " + object().name + " <- " + c.other->name;
        char buf[96];
        std::snprintf(buf, sizeof buf, " v %a %a %a", c.relativeVelocity.x, c.relativeVelocity.y,
                      c.relativeVelocity.z);
        line += buf;
        for (const ContactPoint& p : c.points) {
            std::snprintf(buf, sizeof buf, " [%a %a %a / %a %a %a / %a]", p.point.x, p.point.y,
                          p.point.z, p.normal.x, p.normal.y, p.normal.z, p.separation);
            line += buf;
        }
        out->push_back(line);
    }
    void putTrigger(const char* what, Collider& c) {
        out->push_back(std::string(what) + " " + object().name + " <- " + c.object().name);
    }
};

// A level of the real game with its own store and random source.
struct LevelRun {
    MemorySettingsStore store;
    Random random{99};
    std::unique_ptr<Engine> engine;
    std::vector<std::string> log;
    std::unordered_set<SceneObject*> logged;

    LevelRun(int level, bool keep) {
        engine = openLevel(store, random, level);
        physics().setKeepSettledPairs(keep);
    }
    Scene& scene() { return engine->activeScene(); }
    PhysicsWorld& physics() { return scene().system<PhysicsWorld>(); }
    GameManager& gm() { return *levelGameManager(scene()); }

    // One frame; the calls of each physics step in it come back sorted (pairs that end in the
    // same step come in the order of a hash of their serials, which differ between two runs).
    std::vector<std::string> frame() {
        for (Collider* c : scene().findComponents<Collider>(true)) {
            for (SceneObject* o :
                 {&c->object(),
                  c->attachedRigidbody() ? &c->attachedRigidbody()->object() : nullptr})
                if (o && logged.insert(o).second) o->addComponent<ContactLog>().out = &log;
        }
        log.clear();
        engine->step(1.f / 60);
        std::sort(log.begin(), log.end());
        return log;
    }
};

// Steps both runs side by side; returns the number of contact calls compared.
size_t compareFrames(LevelRun& kept, LevelRun& plain, int frames, const char* phase) {
    size_t calls = 0;
    for (int i = 0; i < frames; ++i) {
        std::vector<std::string> a = kept.frame(), b = plain.frame();
        EXPECT_EQ(a, b) << phase << " frame " << i;
        if (a != b) return calls;
        calls += a.size();
    }
    return calls;
}

TEST(SettledPairs, AWholeLevelGivesTheSameContactCallsWithAndWithoutThem) {
    LevelRun kept(50, true), plain(50, false);
    // The menu over the level: the enemies idle on their floors.
    size_t calls = compareFrames(kept, plain, 240, "menu");
    const uint64_t keptInMenu = kept.physics().keptPairCount();
    EXPECT_GT(keptInMenu, 1000u);
    // In play the enemies roam, stop and turn, meet the hero and shoot at it.
    kept.gm().StartGame();
    plain.gm().StartGame();
    calls += compareFrames(kept, plain, 900, "play");
    EXPECT_GT(kept.physics().keptPairCount(), keptInMenu);
    EXPECT_EQ(plain.physics().keptPairCount(), 0u);
    EXPECT_GT(calls, 10000u);
}

}  // namespace
}  // namespace kr::test
