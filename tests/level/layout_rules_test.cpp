// The rules every generated level keeps, over a spread of level numbers on the real build:
// the floor chain, enemy counts, bands and types, both tree rings, and the parkour pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "core/settings_keys.h"
#include "enemies/EnemyManager.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "level/GameManager.h"
#include "scenes/level_scene.h"
#include "services/settings_store.h"

namespace kr::test {
namespace {

struct Placed {
    SceneObject* object;
    int floor;
};

struct BuiltLevel {
    MemorySettingsStore store;
    std::unique_ptr<Engine> engine;
    GameManager* gm = nullptr;
    std::vector<Placed> trees, pieces;

    explicit BuiltLevel(int level) {
        store.setInt(keys::Level, level);
        store.setInt(keys::NeedToShowGDPR, 1);
        Services s;
        s.settings = &store;
        engine = std::make_unique<Engine>(s);
        engine->addScene("Level", [this](Scene& scene) {
            // The observer has to be in place before the build's end creates GameManager.
            scene.beginBuild();
            buildLevelScene(scene);
            GameManager* m = levelGameManager(scene);
            m->placementObserver = [this, m](SceneObject& o, int floor) {
                if (templateOf(m->Trees, o) >= 0)
                    trees.push_back({&o, floor});
                else if (templateOf(m->Parkours, o) >= 0)
                    pieces.push_back({&o, floor});
            };
            scene.endBuild();
        });
        engine->openScene(0);
        gm = levelGameManager(engine->activeScene());
    }

    static int templateOf(const std::vector<Template>& ts, const SceneObject& o) {
        for (size_t i = 0; i < ts.size(); ++i)
            if (o.name == ts[i].name || o.name == ts[i].name + " (copy)") return int(i);
        return -1;
    }
};

float flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
bool near(float a, float b) { return std::abs(a - b) < 2e-3f; }

class LayoutRules : public ::testing::TestWithParam<int> {};

TEST_P(LayoutRules, HoldForTheLevel) {
    const int L = GetParam();
    BuiltLevel b(L);
    GameManager& m = *b.gm;
    const auto& floors = m.allFloors();
    const int F = int(floors.size());

    // The chain: no two floors on one spot, each next to its predecessor, never sideways onto a
    // used x, never backwards.
    std::set<int> xs{0};
    for (int f = 1; f < F; ++f) {
        const Vec3 p = floors[size_t(f)]->position(), q = floors[size_t(f - 1)]->position();
        const int d = int(distance(p, q));
        EXPECT_TRUE(d == 8 || d == 10) << "level " << L << " floor " << f;
        EXPECT_GE(p.z, q.z);
        if (d == 8) {
            EXPECT_EQ(xs.count(int(p.x)), 0u) << "level " << L << " floor " << f;
        }
        xs.insert(int(p.x));
        for (int k = 0; k < f; ++k) EXPECT_GT(distance(p, floors[size_t(k)]->position()), 1.f);
    }

    // Enemies: 1 to m per floor (level 1: one), no middle band on floor 0, type 1 only from
    // level 6.
    const int most = L > 24 ? 3 : 2;
    std::map<int, int> perFloor;
    for (SceneObject* e : m.allEnemies()) {
        auto* em = e->getComponent<EnemyManager>();
        const int f =
            int(std::find(floors.begin(), floors.end(), em->FloorObject) - floors.begin());
        ASSERT_LT(f, F);
        ++perFloor[f];
        const Vec3 d = e->position() - floors[size_t(f)]->position();
        const bool middle = near(d.x, std::round(d.x)) && d.z < 2.4f;
        if (f == 0) {
            EXPECT_FALSE(middle) << "level " << L;
        }
        if (L < 6) {
            EXPECT_EQ(em->EnemyType, 0) << "level " << L;
        }
    }
    for (int f = 0; f < F; ++f) {
        EXPECT_GE(perFloor[f], 1);
        EXPECT_LE(perFloor[f], (L == 1 && f == 0) ? 1 : most);
    }

    // Trees: a first ring of 5 to 19 at 13 to 20 units, a second of 4 (floors 0, 1, 3, 5) or 2 at
    // 8 or 9 units, all 1.3, 2.3 or 3.3 above the floor.
    for (int f = 0; f < F; ++f) {
        int inner = 0, outer = 0;
        for (const Placed& t : b.trees) {
            if (t.floor != f) continue;
            const Vec3 p = t.object->position();
            const float r = flat(p, floors[size_t(f)]->position());
            if (near(r, 8) || near(r, 9))
                ++inner;
            else {
                EXPECT_TRUE(r > 13 - 2e-3f && r < 20 + 2e-3f && near(r, std::round(r)))
                    << "level " << L << " r " << r;
                ++outer;
            }
            EXPECT_TRUE(near(p.y, 1.3f) || near(p.y, 2.3f) || near(p.y, 3.3f)) << p.y;
        }
        EXPECT_EQ(inner, (f == 0 || f == 1 || f == 3 || f == 5) ? 4 : 2)
            << "level " << L << " floor " << f;
        EXPECT_GE(outer, 5);
        EXPECT_LE(outer, 19);
    }

    // Parkour pieces: only the first A templates; 1 to 3 on each floor within 1.8 of its centre,
    // and 1 or 2 bridge pieces on every floor but the first.
    const int A = std::min(L < 6 ? 2 : L / 5 + 2, int(m.Parkours.size()));
    for (int f = 0; f < F; ++f) {
        int on = 0, bridge = 0;
        for (const Placed& p : b.pieces) {
            if (p.floor != f) continue;
            EXPECT_LT(BuiltLevel::templateOf(m.Parkours, *p.object), A) << "level " << L;
            (flat(p.object->position(), floors[size_t(f)]->position()) < 1.8f + 2e-3f ? on
                                                                                      : bridge)++;
        }
        EXPECT_GE(on, 1);
        EXPECT_LE(on, 3);
        if (f == 0)
            EXPECT_EQ(bridge, 0);
        else {
            EXPECT_GE(bridge, 1) << "level " << L << " floor " << f;
            EXPECT_LE(bridge, 2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LayoutRules,
                         ::testing::Values(1, 2, 3, 5, 6, 8, 9, 10, 17, 24, 25, 33, 40, 50, 51, 77),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace kr::test
