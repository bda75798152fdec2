// LevelFloors on the real floor templates: waking and resetting their enemies, looks, barriers and
// confetti.
#include "enemies/EnemyManager.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "objects/FloorManager.h"
#include "scenes/enemy_templates.h"
#include "scenes/floor_templates.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

// Counts how often its object becomes active.
struct ActivationCounter : Component {
    // Set up so that the count is already 1 when a test body starts, since the enemy is active
    // when this component is attached; the first wake then brings it to 2.
    int activations = 0;
    void onActivate() override { ++activations; }
};

// One floor with two registered enemies in a loaded level. The pointers refer to objects owned by
// the scene, so they hold only while that scene stays loaded.
class LevelFloors : public LevelFixture {
  protected:
    FloorManager* floor = nullptr;
    std::vector<SceneObject*> enemies;
    void SetUp() override {
        LevelFixture::SetUp();
        load(1);  // a level scene for its camera, materials and layers
        Scene& s = scene();
        SceneObject& f = s.spawn(floorTemplates()[1]);
        floor = f.getComponent<FloorManager>();
        for (int i = 0; i < 2; ++i) {
            SceneObject& e = s.spawn(enemyTemplates()[size_t(i)]);
            e.addComponent<ActivationCounter>();
            floor->AddEnemy(&e);
            // Kept in the order of the AddEnemy calls, because the list is compared element by
            // element with the floor's own.
            enemies.push_back(&e);
        }
    }
    int activations(SceneObject* e) { return e->getComponent<ActivationCounter>()->activations; }
    Color look() { return floor->object().getComponent<MeshRenderer>()->material().color; }
};

TEST_F(LevelFloors, AddEnemyTellsTheEnemyItsFloor) {
    EXPECT_EQ(floor->enemies(), enemies);
    for (auto* e : enemies)
        EXPECT_EQ(e->getComponent<EnemyManager>()->FloorObject, &floor->object());
}

// Each wake toggles the enemy off and on: one more activation on top of its creation.
TEST_F(LevelFloors, ActivateTwiceWakesOnce) {
    // A colour picked here lets the check below recognise that the floor's look came from this
    // material.
    floor->activeMaterial->color = Color(0.1f, 0.2f, 0.3f, 1);
    floor->ActivateFloor();
    for (auto* e : enemies) {
        EXPECT_EQ(activations(e), 2);
        EXPECT_TRUE(e->getComponent<EnemyManager>()->enabled());
    }
    EXPECT_EQ(look(), Color(0.1f, 0.2f, 0.3f, 1));
    // Gives a second activation something visible to copy: if it applied the material again, the
    // look would turn to 0.9 grey instead of staying at 0.1, 0.2, 0.3.
    floor->activeMaterial->color = Color(0.9f, 0.9f, 0.9f, 1);
    floor->ActivateFloor();
    for (auto* e : enemies) EXPECT_EQ(activations(e), 2);
    EXPECT_EQ(look(), Color(0.1f, 0.2f, 0.3f, 1));  // the second call changes nothing
}

TEST_F(LevelFloors, ResetThenActivateAgain) {
    floor->ActivateFloor();
    floor->ResetFloor();
    EXPECT_FALSE(floor->started());
    EXPECT_EQ(look(), floor->inActiveMaterial->color);
    for (auto* e : enemies) EXPECT_FALSE(e->getComponent<EnemyManager>()->enabled());
    floor->ActivateFloor();
    EXPECT_EQ(look(), floor->activeMaterial->color);
    for (auto* e : enemies) {
        // One activation from setup and one from each of the two wakes make 3, so the reset in
        // between must not activate the enemies itself.
        EXPECT_EQ(activations(e), 3);
        EXPECT_TRUE(e->getComponent<EnemyManager>()->enabled());
    }
}

TEST_F(LevelFloors, OwnMaterialLeavesOtherFloorsAlone) {
    SceneObject& other = scene().spawn(floorTemplates()[0]);
    floor->ActivateFloor();
    auto* r = other.getComponent<MeshRenderer>();
    EXPECT_FALSE(r->hasOwnMaterial());
    // Compares pointers: both floor templates refer to the same inactive material object, so
    // writing the active colour into it would recolour this floor too. The woken floor has to
    // change a material of its own.
    EXPECT_EQ(r->sharedMaterial, floor->inActiveMaterial);
}

TEST_F(LevelFloors, RemoveBarrierIsExactAndCaseSensitive) {
    SceneObject* all[] = {floor->BarrierRight, floor->BarrierLeft, floor->BarrierTop,
                          floor->BarrierBottom};
    // Wrong case, a trailing space, an empty name and an unknown side must each be ignored without
    // touching a barrier.
    for (const char* wrong : {"Right", "LEFT", "Top ", "", "front"}) floor->RemoveBarrier(wrong);
    for (auto* b : all) EXPECT_TRUE(b->activeSelf());
    const char* names[] = {"right", "left", "top", "bottom"};
    for (int i = 0; i < 4; ++i) {
        floor->RemoveBarrier(names[i]);
        // The names follow the order of all[], so after step i the barriers 0 to i are gone and
        // the later ones still stand. After "left" (i = 1), right and left are inactive while top
        // and bottom are active.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(all[k]->activeSelf(), k > i) << names[i];
    }
}

TEST_F(LevelFloors, ConfettiByIndex) {
    // A fatal check, because the lines below index children 0 to 2 directly.
    ASSERT_EQ(floor->ConfettiObject->childCount(), 3);
    floor->EnableConfetti(1);
    floor->EnableConfetti(7);  // no such child: nothing
    EXPECT_FALSE(floor->ConfettiObject->child(0)->activeSelf());
    EXPECT_TRUE(floor->ConfettiObject->child(1)->activeSelf());
    EXPECT_FALSE(floor->ConfettiObject->child(2)->activeSelf());
}

TEST_F(LevelFloors, WithoutEnemiesOnlyFlagAndLookChange) {
    // AddEnemy is not called for this floor, so waking and resetting it must cope with an empty
    // enemy list.
    SceneObject& bare = scene().spawn(floorTemplates()[2]);
    auto* fm = bare.getComponent<FloorManager>();
    fm->ActivateFloor();
    EXPECT_TRUE(fm->started());
    fm->ResetFloor();
    EXPECT_FALSE(fm->started());
}

}  // namespace
}  // namespace kr::test
