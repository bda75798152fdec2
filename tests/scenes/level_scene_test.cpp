// The level scene's content as built: the camera rig, the hero, the holders, the templates the
// generation draws from, the demo level, the bombs and the UI the level flow drives.
#include <string>

#include "enemies/EnemyManager.h"
#include "enemies/FieldOfView.h"
#include "engine/animation/animator.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/nav_surface.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "objects/FloorManager.h"
#include "objects/TreeScript.h"
#include "objects/bomb.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

// Loads real levels through the shared fixture and checks the wiring that the level flow relies
// on. Some tests look at the objects the loaded GameManager points to, others spawn its templates
// into the live scene and inspect the copies, and the last one reports kills and watches the
// praise label. Pointers and child counts are mostly asserted before they are used, so a missing
// piece ends the test instead of crashing it.
class LevelScene : public LevelFixture {
  protected:
    // A substring match: a tag or name passes when it merely contains the part, so a longer tag
    // that includes "Enemy" is accepted as well.
    bool has(const std::string& text, const char* part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(LevelScene, CameraRigHeroHoldersAndLayers) {
    GameManager& m = load(3);
    SceneObject& cam = m.object();
    EXPECT_EQ(scene().mainCamera(), &cam);
    EXPECT_NE(cam.getComponent<Camera>(), nullptr);
    ASSERT_NE(cam.parent(), nullptr);  // the rig
    ASSERT_NE(m.Player, nullptr);
    EXPECT_EQ(m.Player->name, "Player");
    EXPECT_TRUE(has(m.Player->tag, "Player"));
    EXPECT_NE(m.Player->getComponent<Collider>(), nullptr);
    EXPECT_NE(m.Player->getComponent<Rigidbody>(), nullptr);
    for (SceneObject* h :
         {m.FloorHolder, m.EnemiesHolder, m.ParkourHolder, m.AmbienceHolder, m.BombHolder})
        ASSERT_NE(h, nullptr);
    ASSERT_NE(m.NavMeshHolder, nullptr);
    // Checked before child(0) and child(1) are read; each of these two children must carry its own
    // NavSurface.
    ASSERT_GE(m.NavMeshHolder->childCount(), 2);
    EXPECT_NE(m.NavMeshHolder->child(0)->getComponent<NavSurface>(), nullptr);
    EXPECT_NE(m.NavMeshHolder->child(1)->getComponent<NavSurface>(), nullptr);
    // The template tests compare spawned objects with these bare numbers: 4 for a floor's
    // barriers, 8 for parkour pieces, 13 for trees. Renumbering a layer means changing both
    // places.
    EXPECT_EQ(layers::nameToLayer("Barrier"), 4);
    EXPECT_EQ(layers::nameToLayer("Parkour"), 8);
    EXPECT_EQ(layers::nameToLayer("Tree"), 13);
    // Bombs are the scene's, each with its component.
    ASSERT_GE(m.BombHolder->childCount(), 1);
    for (SceneObject* b : m.BombHolder->children())
        EXPECT_NE(b->getComponent<bomb>(), nullptr) << b->name;
    // The list holds the addresses of the members, so each material pointer is tested in place,
    // without making copies of the handles.
    for (auto* mat : {&m.playerMaterial, &m.enemyMaterial, &m.obstacleMaterial, &m.inActiveMaterial,
                      &m.treeDarkMaterial, &m.treeLightMaterial})
        EXPECT_NE(*mat, nullptr);
}

TEST_F(LevelScene, FloorTemplates) {
    GameManager& m = load(1);
    ASSERT_GE(m.Floor.size(), 3u);
    for (const Template& t : m.Floor) {
        // Templates are checked through a spawned instance, because the components, children and
        // links between them can only be examined on a real object.
        SceneObject& f = scene().spawn(t);
        auto* fm = f.getComponent<FloorManager>();
        ASSERT_NE(fm, nullptr) << t.name;
        auto* slab = f.getComponent<BoxCollider>();
        ASSERT_NE(slab, nullptr) << t.name;
        // The slab size fixes where the barriers belong: 8 wide and 10 deep puts the edges at 4
        // and 5 from the middle, the offsets listed in the Side table below.
        EXPECT_FLOAT_EQ(slab->size.x, 8.f);
        EXPECT_FLOAT_EQ(slab->size.z, 10.f);
        EXPECT_NE(f.getComponent<MeshRenderer>(), nullptr);
        EXPECT_NE(fm->inActiveMaterial, nullptr);
        EXPECT_NE(fm->activeMaterial, nullptr);
        // Each barrier on its own edge.
        struct Side {
            SceneObject* b;
            float x, z;
        };
        // Each row pairs a barrier with its expected x and z offset from the floor's centre. Right
        // and left differ in the sign of x, top and bottom in the sign of z, so two swapped
        // barriers would fail.
        for (Side s : {Side{fm->BarrierRight, 4, 0}, Side{fm->BarrierLeft, -4, 0},
                       Side{fm->BarrierTop, 0, 5}, Side{fm->BarrierBottom, 0, -5}}) {
            ASSERT_NE(s.b, nullptr);
            // Being a direct child of the floor is what makes localPosition() an offset from this
            // floor, whatever place the floor was spawned at.
            EXPECT_EQ(s.b->parent(), &f);
            EXPECT_EQ(s.b->layer, 4);
            EXPECT_NEAR(s.b->localPosition().x, s.x, 1e-4f) << s.b->name;
            EXPECT_NEAR(s.b->localPosition().z, s.z, 1e-4f) << s.b->name;
        }
        ASSERT_NE(fm->ConfettiObject, nullptr);
        EXPECT_EQ(fm->ConfettiObject->childCount(), 3);
    }
}

TEST_F(LevelScene, EnemyTemplates) {
    GameManager& m = load(1);
    ASSERT_GE(m.Enemies.size(), 2u);
    for (const Template& t : m.Enemies) {
        SceneObject& e = scene().spawn(t);
        EXPECT_TRUE(has(e.tag, "Enemy")) << t.name;
        // Exactly two capsules are required, so adding or dropping one on an enemy template fails
        // here.
        EXPECT_EQ(e.getComponents<CapsuleCollider>().size(), 2u);
        EXPECT_NE(e.getComponent<Rigidbody>(), nullptr);
        EXPECT_NE(e.getComponent<NavAgent>(), nullptr);
        EXPECT_FALSE(e.getComponents<FieldOfView>().empty());
        auto* em = e.getComponent<EnemyManager>();
        ASSERT_NE(em, nullptr);
        EXPECT_NE(em->animator, nullptr);  // from child 0, the animated model
        EXPECT_EQ(&em->animator->object(), e.child(0));
        for (SceneObject* o :
             {em->RagDollBody, em->viewObject, em->PlayerFoundMark, em->circularMark})
            ASSERT_NE(o, nullptr);
        // The ragdoll must start inactive on a freshly spawned enemy, while the animated model in
        // child 0 stands in for the living body.
        EXPECT_FALSE(em->RagDollBody->activeSelf());
        EXPECT_EQ(em->Guns.size(), 2u);
        EXPECT_EQ(em->Bullet.size(), 2u);
        EXPECT_FALSE(em->BaseObjects.empty());
        EXPECT_TRUE(em->CartoonPunch && em->Blood && em->Coin && em->RealBloodParent);
    }
}

TEST_F(LevelScene, TreeAndParkourTemplates) {
    GameManager& m = load(1);
    ASSERT_GE(m.Trees.size(), 4u);
    for (const Template& t : m.Trees) {
        SceneObject& tree = scene().spawn(t);
        // Children 0 and 1 are read by index next, and each must have a renderer of its own.
        ASSERT_GE(tree.childCount(), 2) << t.name;
        auto* a = tree.child(0)->getComponent<MeshRenderer>();
        auto* b = tree.child(1)->getComponent<MeshRenderer>();
        ASSERT_TRUE(a && b) << t.name;
        EXPECT_NE(a, b);
        EXPECT_NE(tree.getComponent<Collider>(), nullptr);
        EXPECT_NE(tree.getComponent<Rigidbody>(), nullptr);
        EXPECT_NE(tree.getComponent<TreeScript>(), nullptr);
        EXPECT_EQ(tree.layer, 13);
    }
    ASSERT_GE(m.Parkours.size(), 4u);
    for (const Template& t : m.Parkours) {
        SceneObject& p = scene().spawn(t);
        EXPECT_EQ(p.layer, 8) << t.name;
        EXPECT_TRUE(has(p.tag, "Parkour"));
        // Every parkour piece must carry one of these two words in its object name, which is read
        // from the spawned piece and not from the template.
        EXPECT_TRUE(has(p.name, "Flip") || has(p.name, "Slide")) << p.name;
        auto boxes = p.getComponents<BoxCollider>();
        ASSERT_EQ(boxes.size(), 2u);
        // The two boxes may come in either order, so the trigger flag sorts them. If both are
        // triggers, the check on solid fails; if neither is, the assert on volume fails.
        BoxCollider* solid = boxes[0]->isTrigger ? boxes[1] : boxes[0];
        BoxCollider* volume = boxes[0]->isTrigger ? boxes[0] : boxes[1];
        EXPECT_FALSE(solid->isTrigger);
        ASSERT_TRUE(volume->isTrigger);
        // The trigger volume encloses the solid.
        auto at = [](Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
        for (int axis = 0; axis < 3; ++axis) {
            // Sizes are full lengths, so half of each is taken to get the ends of the box. A solid
            // centred at 1 with size 2 spans 0 to 2, and a volume with the same centre and size 3
            // spans -0.5 to 2.5 and so encloses it. The 1e-4 slack lets faces that coincide pass
            // despite rounding.
            const float sc = at(solid->center, axis), ss = at(solid->size, axis) / 2;
            const float vc = at(volume->center, axis), vs = at(volume->size, axis) / 2;
            EXPECT_LE(vc - vs, sc - ss + 1e-4f) << p.name << " axis " << axis;
            EXPECT_GE(vc + vs, sc + ss - 1e-4f) << p.name << " axis " << axis;
        }
    }
}

TEST_F(LevelScene, DemoLevelAndTheUiTheFlowDrives) {
    GameManager& m = load(0);
    ASSERT_NE(m.DemoLevel, nullptr);
    // The demo level's children are found by position: the floor first, then the enemy. Reordering
    // them breaks the two checks below.
    ASSERT_GE(m.DemoLevel->childCount(), 3);
    EXPECT_NE(m.DemoLevel->child(0)->getComponent<FloorManager>(), nullptr);
    EXPECT_NE(m.DemoLevel->child(1)->getComponent<EnemyManager>(), nullptr);
    for (SceneObject* o : {m.MainMenuUI, m.JoyStickObject, m.ResultSuccessUI, m.ResultFailureUI,
                           m.AppreciationTextUI, m.PlayButtonTextUI,
                           m.LevelCompletedTapToContinueObject, m.KillFeedback})
        ASSERT_NE(o, nullptr);
    for (UILabel* l :
         {m.LeveGameUI, m.TotalCoinsCountUI, m.EnemyCountUI, m.BonusCoinsCountShowText})
        ASSERT_NE(l, nullptr);
    ASSERT_NE(m.LevelCompletedTapToContinueButton, nullptr);
    // Play has not been pressed yet, so only the main menu may be showing; the joystick and both
    // result screens must start hidden.
    EXPECT_TRUE(m.MainMenuUI->activeSelf());
    EXPECT_FALSE(m.JoyStickObject->activeSelf());
    EXPECT_FALSE(m.ResultSuccessUI->activeSelf());
    EXPECT_FALSE(m.ResultFailureUI->activeSelf());
    // The win screen's continue button is the one the flow enables.
    EXPECT_TRUE(m.LevelCompletedTapToContinueButton->object().isChildOf(m.ResultSuccessUI));
}

}  // namespace
}  // namespace kr::test

namespace kr::test {
namespace {

// Kills are reported straight to the manager, with no contact between hero and enemy, so only the
// label's reaction is measured. One frame after a kill it must be fully opaque, and after 1.5 s
// fully clear.
TEST_F(LevelScene, PraisePopsOnEveryKillAndFades) {
    GameManager& m = load(9);
    click("PlayButton");
    auto* praise = m.AppreciationTextUI->getComponent<UILabel>();
    m.EnemyKilled();
    frame();
    EXPECT_FLOAT_EQ(praise->color.a, 1.f);
    const std::string first = praise->text;
    EXPECT_FALSE(first.empty());
    run(1.5f);
    EXPECT_FLOAT_EQ(praise->color.a, 0.f);  // gone from over the field
    // The second kill starts from alpha 0, which shows that the praise comes back after a finished
    // fade and is not a one-time effect.
    m.EnemyKilled();
    frame();
    EXPECT_FLOAT_EQ(praise->color.a, 1.f);
}

}  // namespace
}  // namespace kr::test
