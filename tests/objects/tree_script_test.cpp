// LevelTrees on the real physics: an armed tree that starts inside something is removed by its
// first contact; one that stands clear settles for good.
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "objects/TreeScript.h"
#include "scenes/floor_templates.h"
#include "scenes/tree_templates.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

class LevelTrees : public LevelFixture {
  protected:
    void SetUp() override {
        LevelFixture::SetUp();
        load(0);  // the demo level: its floor stands at the origin, no generated trees
    }
    SceneObject& plant(Vec3 at, bool arm) {
        SceneObject& t = scene().spawn(treeTemplates()[0]);
        t.setPosition(at);
        if (arm) t.getComponent<TreeScript>()->Initialise();
        return t;
    }
};

TEST_F(LevelTrees, ArmedTreeInsideAFloorIsRemoved) {
    ObjectRef tree = plant({1, 1.0f, 0}, true).ref();  // its collider reaches into the demo floor
    run(0.2f);
    EXPECT_FALSE(tree);
}

TEST_F(LevelTrees, ClearTreeSettlesAndThenSurvivesContacts) {
    SceneObject& t = plant({0, 3.3f, 40}, true);
    ObjectRef tree = t.ref();
    EXPECT_TRUE(t.getComponent<TreeScript>()->armed());
    run(0.3f);
    ASSERT_TRUE(tree);
    EXPECT_FALSE(t.getComponent<TreeScript>()->armed());
    EXPECT_EQ(t.getComponent<Rigidbody>(), nullptr);
    // A body now dropped onto the settled tree leaves it standing.
    SceneObject& rock = scene().createObject("Rock");
    rock.setPosition({0, 6.f, 40});
    rock.addComponent<SphereCollider>().radius = 0.4f;
    rock.addComponent<Rigidbody>();
    run(1.0f);
    EXPECT_TRUE(tree);
}

TEST_F(LevelTrees, UnarmedTreeIsNeverRemovedButLosesItsBody) {
    SceneObject& t = plant({1, 1.3f, 0}, false);
    ObjectRef tree = t.ref();
    run(0.3f);
    ASSERT_TRUE(tree);
    EXPECT_EQ(t.getComponent<Rigidbody>(), nullptr);
}

TEST_F(LevelTrees, TimerRunsOnlyWhileActiveAndStartsOverOnActivation) {
    SceneObject& t = plant({0, 3.3f, 60}, true);
    run(0.15f);
    t.setActive(false);
    run(0.5f);
    t.setActive(true);
    run(0.15f);
    EXPECT_NE(t.getComponent<Rigidbody>(), nullptr);  // 0.15 s into its new window
    run(0.15f);
    EXPECT_EQ(t.getComponent<Rigidbody>(), nullptr);
}

TEST_F(LevelTrees, GeneratedTreesOverlappingFloorsVanishEarly) {
    GameManager& m = load(12);
    const size_t placed = m.AmbienceHolder->childCount();
    run(0.5f);
    const size_t left = m.AmbienceHolder->childCount();
    EXPECT_LT(left, placed);  // some rings reach over neighbouring floors
    EXPECT_GT(left, 0u);
    for (SceneObject* t : m.AmbienceHolder->children())
        EXPECT_EQ(t->getComponent<Rigidbody>(), nullptr);
}

}  // namespace
}  // namespace kr::test
