// The layout of a level from its number, checked on the real scene build against the worked
// examples: floors and barriers, enemies, trees, parkour pieces, camera tilt and theme.
#include <algorithm>
#include <ostream>
#include <string>

#include "enemies/EnemyManager.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/trail_renderer.h"
#include "objects/FloorManager.h"
#include "player/PlayerManager.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

// Expected positions are written with three decimals, so each axis can be off by 0.0005. Over
// three axes that is a distance of about 0.0009, well inside this tolerance.
constexpr float kEps = 2e-3f;

class LevelBuild : public LevelFixture {
  protected:
    // Lists the barriers that are switched off; the objects themselves still exist. The order is
    // fixed as top, bottom, left, right, and expected lists must follow it because whole vectors
    // are compared.
    std::vector<std::string> removed(SceneObject* floor) {
        auto* fm = floor->getComponent<FloorManager>();
        std::vector<std::string> out;
        if (!fm->BarrierTop->activeSelf()) out.push_back("top");
        if (!fm->BarrierBottom->activeSelf()) out.push_back("bottom");
        if (!fm->BarrierLeft->activeSelf()) out.push_back("left");
        if (!fm->BarrierRight->activeSelf()) out.push_back("right");
        return out;
    }
    // Cuts a spawned object's name at " (copy)" so that it can be compared with its template's
    // name. A name without the suffix comes back unchanged.
    std::string base(const std::string& name) {
        auto at = name.find(" (copy)");
        return at == std::string::npos ? name : name.substr(0, at);
    }
    // Copies the child list in its own order, so that tests can index it by spawn position.
    std::vector<SceneObject*> under(SceneObject* holder) {
        return {holder->children().begin(), holder->children().end()};
    }
};

struct FloorCountCase {
    int level, floors;
};
// GoogleTest finds this overload through the argument's namespace and uses it when it prints the
// parameter, in place of a byte dump.
void PrintTo(const FloorCountCase& c, std::ostream* os) { *os << "Level" << c.level; }
class FloorCount : public LevelBuild, public ::testing::WithParamInterface<FloorCountCase> {};

TEST_P(FloorCount, ByLevelNumber) {
    GameManager& m = load(GetParam().level);
    EXPECT_EQ(int(m.allFloors().size()), GetParam().floors);
    // A floor's own index must match its place in the list. The count itself does not simply grow
    // with the level: 50 has eight floors and 51 has seven.
    for (size_t f = 0; f < m.allFloors().size(); ++f)
        EXPECT_EQ(m.allFloors()[f]->getComponent<FloorManager>()->floorLevelIndex, int(f));
}
INSTANTIATE_TEST_SUITE_P(LevelBuild, FloorCount,
                         ::testing::Values(FloorCountCase{1, 1}, FloorCountCase{2, 1},
                                           FloorCountCase{3, 2}, FloorCountCase{9, 3},
                                           FloorCountCase{50, 8}, FloorCountCase{51, 7}),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

TEST_F(LevelBuild, LevelOne) {
    GameManager& m = load(1);
    ASSERT_EQ(m.allFloors().size(), 1u);
    SceneObject* floor = m.allFloors()[0];
    EXPECT_EQ(floor->parent(), m.FloorHolder);
    // 179 is CalculateRandom(1, 0). Taking it modulo the list size, rather than naming a template,
    // keeps the check valid when templates are added. The single enemy is picked with the same
    // value.
    EXPECT_EQ(base(floor->name), m.Floor[179 % m.Floor.size()].name);
    EXPECT_TRUE(removed(floor).empty());
    ASSERT_EQ(m.allEnemies().size(), 1u);
    SceneObject* e = m.allEnemies()[0];
    EXPECT_EQ(base(e->name), m.Enemies[179 % m.Enemies.size()].name);
    EXPECT_NEAR(e->position().x, 3.25f, kEps);
    EXPECT_NEAR(e->position().z, 2.25f, kEps);
    EXPECT_EQ(e->getComponent<EnemyManager>()->EnemyType, 0);
    EXPECT_EQ(e->getComponent<EnemyManager>()->FloorObject, floor);
    EXPECT_EQ(e->parent(), m.EnemiesHolder);
    EXPECT_EQ(text(m.EnemyCountUI), "1/1");
    EXPECT_FALSE(m.DemoLevel->activeSelf());
    for (SceneObject* h :
         {m.ParkourHolder, m.AmbienceHolder, m.EnemiesHolder, m.BombHolder, m.Player})
        EXPECT_TRUE(h->activeSelf()) << h->name;
}

TEST_F(LevelBuild, LevelTwelveFloorsAndEnemies) {
    GameManager& m = load(12);
    const auto& floors = m.allFloors();
    ASSERT_EQ(floors.size(), 4u);
    // Each floor is joined to the one before it: up by 10 in z, right by 8 in x, then up by 10
    // again.
    const Vec3 at[] = {{0, 0, 0}, {0, 0, 10}, {8, 0, 10}, {8, 0, 20}};
    const int values[] = {57, 186, 94, 89};
    // Both floors at a joint lose the barrier facing the other. The step right from floor 1 to
    // floor 2 removes "right" on floor 1 and "left" on floor 2; floor 2 then also loses "top" for
    // the step up to floor 3.
    const std::vector<std::vector<std::string>> gone = {
        {"top"}, {"bottom", "right"}, {"top", "left"}, {"bottom"}};
    for (size_t f = 0; f < 4; ++f) {
        EXPECT_NEAR(distance(floors[f]->position(), at[f]), 0, kEps) << f;
        EXPECT_EQ(base(floors[f]->name), m.Floor[size_t(values[f]) % m.Floor.size()].name) << f;
        EXPECT_EQ(removed(floors[f]), gone[f]) << f;
    }
    // v is the generated value that picks the enemy template, modulo the number of templates. x
    // and z are world positions: the enemy at (5.75, 10.25) is 2.25 left of and 0.25 above the
    // centre of floor 2 at (8, 10).
    struct Row {
        int floor, v;
        float x, z;
        int type;
    };
    const Row rows[] = {{0, 57, 0, 2.5f, 0},        {0, 186, -3, 2.5f, 0}, {1, 228, -3, 12.5f, 0},
                        {2, 317, 5.75f, 10.25f, 0}, {3, 128, 7, 23.5f, 0}, {3, 435, 8, 20, 1}};
    ASSERT_EQ(m.allEnemies().size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SceneObject* e = m.allEnemies()[i];
        auto* em = e->getComponent<EnemyManager>();
        EXPECT_EQ(em->FloorObject, floors[size_t(rows[i].floor)]) << i;
        EXPECT_EQ(base(e->name), m.Enemies[size_t(rows[i].v) % m.Enemies.size()].name) << i;
        EXPECT_NEAR(e->position().x, rows[i].x, kEps) << i;
        EXPECT_NEAR(e->position().z, rows[i].z, kEps) << i;
        EXPECT_EQ(em->EnemyType, rows[i].type) << i;
        // The start pose is the placed one, and only the gun of its type shows.
        EXPECT_NEAR(distance(em->initialPosition, e->position()), 0, kEps);
        // The type doubles as an index into Guns, so a change in the order of the guns would show
        // the wrong one.
        ASSERT_EQ(em->Guns.size(), 2u);
        EXPECT_EQ(em->Guns[0]->activeSelf(), rows[i].type == 0);
        EXPECT_EQ(em->Guns[1]->activeSelf(), rows[i].type == 1);
    }
    // Each floor holds its own enemies in placement order.
    EXPECT_EQ(floors[3]->getComponent<FloorManager>()->enemies(),
              (std::vector<SceneObject*>{m.allEnemies()[4], m.allEnemies()[5]}));
}

TEST_F(LevelBuild, LevelTwentySevenFloorChain) {
    GameManager& m = load(27);
    const Vec3 at[] = {{0, 0, 0}, {0, 0, 10}, {8, 0, 10}, {8, 0, 20}, {8, 0, 30}};
    ASSERT_EQ(m.allFloors().size(), 5u);
    for (size_t f = 0; f < 5; ++f)
        EXPECT_NEAR(distance(m.allFloors()[f]->position(), at[f]), 0, kEps) << f;
    for (auto* e : m.allEnemies()) {
        // Up to three per floor from level 25 on, each standing on its own floor.
        Vec3 d = e->position() - e->getComponent<EnemyManager>()->FloorObject->position();
        // The limits are the farthest offsets in the worked examples: 3.25 in x on level 1, and
        // 23.5 - 20 = 3.5 in z on floor 3 of level 12.
        EXPECT_LE(std::abs(d.x), 3.25f + kEps);
        EXPECT_LE(std::abs(d.z), 3.5f + kEps);
    }
}

TEST_F(LevelBuild, LevelOneTrees) {
    GameManager& m = load(1);
    auto trees = under(m.AmbienceHolder);
    ASSERT_EQ(trees.size(), 19u + 4u);  // n = 179 mod 15 + 5, m = 4 (R1(0) = 833 is odd)
    struct Row {
        size_t index;
        int v;
        Vec3 at;
        float yaw;
        bool swapped;
    };
    // Two groups of trees. The first three rows stand 16 or 18 units from the origin in the ground
    // plane; indices 19 and 20 belong to the second group of four, 9 units out and a quarter turn
    // apart. The second group starts its values over, which is why 179 and 557 appear twice.
    const Row rows[] = {{0, 179, {-4.678f, 3.3f, -15.301f}, 196, false},
                        {1, 557, {0.314f, 3.3f, -17.997f}, 196, false},
                        {2, 1205, {6.156f, 3.3f, -16.914f}, 105, true},
                        {19, 179, {-2.631f, 3.3f, -8.607f}, 196, false},
                        {20, 557, {8.607f, 3.3f, -2.631f}, 124, false}};
    for (const Row& r : rows) {
        SceneObject* t = trees[r.index];
        EXPECT_EQ(base(t->name), m.Trees[size_t(r.v) % m.Trees.size()].name) << r.index;
        EXPECT_NEAR(distance(t->position(), r.at), 0, kEps) << r.index;
        EXPECT_NEAR(wrapAngle(t->eulerAngles().y), r.yaw, 0.01f) << r.index;
        // A tree that is not swapped must leave child 0 on its shared material. The colours are
        // therefore read from the renderer's own material if it has one and from the shared one
        // otherwise, so the same comparison fits both kinds of tree.
        auto* c0 = t->child(0)->getComponent<MeshRenderer>();
        auto* c1 = t->child(1)->getComponent<MeshRenderer>();
        EXPECT_EQ(c0->hasOwnMaterial(), r.swapped) << r.index;
        // Every tree template draws child 0 light and child 1 dark.
        EXPECT_EQ(c0->hasOwnMaterial() ? c0->material().color : c0->sharedMaterial->color,
                  (r.swapped ? m.treeDarkMaterial : m.treeLightMaterial)->color);
        EXPECT_EQ(c1->hasOwnMaterial() ? c1->material().color : c1->sharedMaterial->color,
                  (r.swapped ? m.treeLightMaterial : m.treeDarkMaterial)->color);
    }
    // The centre objects are gone with the step's end.
    frame();
    EXPECT_EQ(find("SpawnCentre"), nullptr);
}

TEST_F(LevelBuild, LevelTwelveParkour) {
    GameManager& m = load(12);
    auto pieces = under(m.ParkourHolder);
    struct Row {
        int v;
        float x, z, yaw;
    };
    // Rows follow the order of spawning. Some pieces stand in the joints between floors: (0, 5) is
    // halfway between the floors at (0, 0) and (0, 10), (4, 10) is halfway between (0, 10) and (8,
    // 10), and the last two lie on z = 15, between z = 10 and z = 20.
    const Row rows[] = {
        {57, 1.174f, 0.762f, 114}, {186, -0.125f, 8.807f, 12}, {186, 0, 5, 228},
        {317, 8, 8.5f, 137},       {385, 8, 11.5f, 25},        {94, 4, 10, 25},
        {128, 8, 21.5f, 128},      {435, 6.701f, 19.25f, 315}, {279, 9.299f, 19.25f, 39},
        {279, 6.25f, 15, 279},     {108, 9, 15, 108}};
    ASSERT_EQ(pieces.size(), std::size(rows));
    // At level 12 only the first four templates take part, or fewer if the list is shorter. With
    // four, the value 57 picks index 57 mod 4 = 1.
    const size_t A = std::min<size_t>(4, m.Parkours.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        SceneObject* p = pieces[i];
        const Template& t = m.Parkours[size_t(rows[i].v) % A];
        EXPECT_EQ(base(p->name), t.name) << i;
        EXPECT_NEAR(p->position().x, rows[i].x, kEps) << i;
        EXPECT_NEAR(p->position().z, rows[i].z, kEps) << i;
        // The added 0.0005 is a twentieth of the tolerance, so it cannot turn a wrong yaw into a
        // passing one.
        EXPECT_NEAR(wrapAngle(p->eulerAngles().y + 0.0005f), rows[i].yaw, 0.01f) << i;
        EXPECT_EQ(p->layer, 8);
        EXPECT_NE(p->tag.find("Parkour"), std::string::npos);
    }
}

TEST_F(LevelBuild, SameLevelSameLayout) {
    // Flattens position and yaw of each direct child of the four holders into one list. Floats are
    // compared exactly, with no tolerance, since the same level must repeat the same arithmetic.
    // The demo level and the object names are not covered.
    auto snapshot = [&](int level) {
        GameManager& m = load(level);
        std::vector<float> v;
        for (SceneObject* h : {m.FloorHolder, m.EnemiesHolder, m.AmbienceHolder, m.ParkourHolder})
            for (SceneObject* o : h->children()) {
                Vec3 p = o->position();
                v.insert(v.end(), {p.x, p.y, p.z, o->eulerAngles().y});
            }
        return v;
    };
    EXPECT_EQ(snapshot(23), snapshot(23));
}

struct TiltCase {
    int level;
    Vec3 angles;
};
void PrintTo(const TiltCase& c, std::ostream* os) { *os << "Level" << c.level; }
class CameraTilt : public LevelBuild, public ::testing::WithParamInterface<TiltCase> {};

TEST_P(CameraTilt, FromTheGenerator) {
    GameManager& m = load(GetParam().level);
    Vec3 e = m.object().eulerAngles();
    Vec3 want = GetParam().angles;
    // Compares through the angle difference, so that a tilt read back as 331 still matches an
    // expected -29.
    EXPECT_NEAR(deltaAngle(e.x, want.x), 0, 0.01f);
    EXPECT_NEAR(deltaAngle(e.y, want.y), 0, 0.01f);
    EXPECT_NEAR(deltaAngle(e.z, want.z), 0, 0.01f);
}
INSTANTIATE_TEST_SUITE_P(LevelBuild, CameraTilt,
                         ::testing::Values(TiltCase{0, {23, 27, 14}}, TiltCase{1, {17, -29, 13}},
                                           TiltCase{10, {31, -43, 38}}),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

struct ThemeCase {
    int level, colorIndex;
    const char *player, *obstacle, *soft, *inactive, *treeLight, *treeDark;
};
std::string themeName(const ThemeCase& c) {
    return "Level" + std::to_string(c.level) + "Stored" + std::to_string(c.colorIndex);
}
void PrintTo(const ThemeCase& c, std::ostream* os) { *os << themeName(c); }
class Theme : public LevelBuild, public ::testing::WithParamInterface<ThemeCase> {};

// The tolerance is slightly more than half of one 8-bit colour step: rounding passes, but a
// channel that is off by a full 1/255 fails. Alpha is not compared.
void expectColour(Color c, const char* hex, const char* what) {
    Color want = hexToColor(hex);
    EXPECT_NEAR(c.r, want.r, 0.6f / 255) << what << " " << hex;
    EXPECT_NEAR(c.g, want.g, 0.6f / 255) << what << " " << hex;
    EXPECT_NEAR(c.b, want.b, 0.6f / 255) << what << " " << hex;
}

TEST_P(Theme, RecolouresMaterialsLabelsAndCamera) {
    const ThemeCase t = GetParam();
    // Must be stored before the load, which applies the theme. For levels 5 and 15 the stored
    // index differs from level / 10, so using it by mistake would show up as the wrong colours.
    store.setInt(keys::ColorIndex, t.colorIndex);
    GameManager& m = load(t.level);
    expectColour(m.playerMaterial->color, t.player, "player");
    expectColour(m.enemyMaterial->color, "FF0000", "enemy");
    expectColour(m.obstacleMaterial->color, t.obstacle, "obstacle");
    expectColour(m.object().getComponent<Camera>()->backgroundColor, t.obstacle, "background");
    expectColour(m.LeveGameUI->color, t.player, "level label");
    expectColour(m.AppreciationTextUI->getComponent<UILabel>()->color, t.soft, "praise");
    expectColour(m.PlayButtonTextUI->getComponent<UILabel>()->color, t.soft, "play");
    expectColour(m.inActiveMaterial->color, t.inactive, "inactive");
    expectColour(m.treeLightMaterial->color, t.treeLight, "tree light");
    expectColour(m.treeDarkMaterial->color, t.treeDark, "tree dark");
    // The hero's trails take the obstacle colour, its blast and splash the hero colour.
    auto* hero = m.Player->getComponent<PlayerManager>();
    // Without this the loop below would pass for a hero that has no trails at all.
    ASSERT_FALSE(hero->trailObjects.empty());
    // The loop variable hides the theme case t, which is why the expected colour is read from
    // GetParam(). Empty references are skipped, and only the start of each gradient is checked.
    for (ObjectRef& t : hero->trailObjects)
        if (SceneObject* o = t.get())
            expectColour(o->getComponent<TrailRenderer>()->colorGradient.evaluate(0),
                         GetParam().obstacle, "trail");
    expectColour(hero->effectColor(), t.player, "effects");
}
INSTANTIATE_TEST_SUITE_P(
    LevelBuild, Theme,
    ::testing::Values(ThemeCase{5, 3, "0085FF", "58CCFF", "FF8080", "ACE5FF", "1D4455", "0F222A"},
                      ThemeCase{15, 0, "6532DB", "9C76F5", "FF8080", "C9B6F5", "342752", "1A1429"},
                      ThemeCase{25, 0, "FFC701", "FFD84D", "FF8080", "FFECA6", "55481A", "2A240D"},
                      ThemeCase{0, 1, "0085FF", "58CCFF", "FF8080", "ACE5FF", "1D4455", "0F222A"},
                      // From level 40 on the stored index decides.
                      ThemeCase{41, 3, "50BFA9", "0C6654", "FF8080", "39665D", "04221C", "02110E"}),
    [](const auto& info) { return themeName(info.param); });

TEST_F(LevelBuild, FloorsStartWithTheInactiveLookAndSwitchAtPlay) {
    GameManager& m = load(15);
    for (auto* f : m.allFloors()) {
        auto* r = f->getComponent<MeshRenderer>();
        // Before Play the floors may still share a material, so either kind is accepted. After
        // Play each floor must show the colour of its own activeMaterial.
        EXPECT_EQ(r->hasOwnMaterial() ? r->material().color : r->sharedMaterial->color,
                  m.inActiveMaterial->color);
    }
    click("PlayButton");
    for (auto* f : m.allFloors()) {
        auto* fm = f->getComponent<FloorManager>();
        EXPECT_EQ(f->getComponent<MeshRenderer>()->material().color, fm->activeMaterial->color);
    }
}

}  // namespace
}  // namespace kr::test
