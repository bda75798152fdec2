// The follow camera on the real level scene: the rig eases onto the hero and the camera turns
// to it, a long frame snaps the rig, and one show-off zoom runs at a time.
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

class LevelCamera : public LevelFixture {
  protected:
    SceneObject& rig(GameManager& m) { return *m.object().parent(); }
};

TEST_F(LevelCamera, RigConvergesOnAStillHeroAndTheCameraLooksAtIt) {
    GameManager& m = load(1);
    m.Player->setPosition({2, 0, 1});
    run(6.f);
    const Vec3 hero = m.Player->position();
    EXPECT_LT(distance(rig(m).position(), hero), 0.01f);
    EXPECT_LT(distance(m.object().localPosition(), m.cameraStartOffset()), 1e-4f);
    // Started from the level's own tilt, the camera has swung round to face the hero.
    EXPECT_GT(dot(m.object().forward(), normalize(hero - m.object().position())), 0.999f);
}

TEST_F(LevelCamera, OneFrameEasesTheRigAndTurnsTheCameraByTheirRates) {
    GameManager& m = load(1);
    run(6.f);  // settled on the hero
    const Quat turnedFrom = m.object().rotation();
    const Vec3 from = rig(m).position();
    m.Player->setPosition(from + Vec3{6, 0, 0});
    engine->step(1 / 60.f);
    // 6 units × 2.5 × 1/60 of a second.
    EXPECT_NEAR(rig(m).position().x - from.x, 0.25f, 1e-3f);
    EXPECT_NEAR(rig(m).position().z - from.z, 0.f, 1e-4f);
    // The camera turns 1/60 of the way to looking at the hero from where it now is.
    const Quat aim = lookRotation(normalize(m.Player->position() - m.object().position()));
    const float whole = angleBetween(turnedFrom, aim);
    ASSERT_GT(whole, 5.f);
    EXPECT_NEAR(angleBetween(turnedFrom, m.object().rotation()), whole / 60, whole / 600);
}

TEST_F(LevelCamera, LongFrameSnapsTheRigOntoTheHero) {
    GameManager& m = load(1);
    m.Player->setPosition({3, 0, 2});
    engine->step(0.4f);
    EXPECT_LT(distance(rig(m).position(), m.Player->position()), 1e-4f);
}

TEST_F(LevelCamera, ZoomInGoesForwardAndBackAndIsNotJoinedByAZoomOut) {
    GameManager& m = load(9);
    run(6.f);  // settled on the hero
    click("PlayButton");
    const Vec3 start = m.object().localPosition();
    const Vec3 f = m.object().forward();
    m.EnemyKilled();
    ASSERT_TRUE(m.zooming());
    m.AwesomeMovement();  // a parkour move during the zoom-in changes nothing
    run(0.5f);
    // Near the end of phase 1: about two units along the view direction (world axes added as is).
    EXPECT_LT(distance(m.object().localPosition(), m.cameraStartOffset() + f * 2.f), 0.25f);
    run(0.6f);
    EXPECT_FALSE(m.zooming());
    EXPECT_LT(distance(m.object().localPosition(), start), 0.1f);
}

TEST_F(LevelCamera, ParkourMoveZoomsOutAndBack) {
    GameManager& m = load(1);
    run(6.f);
    const Vec3 f = m.object().forward();
    m.AwesomeMovement();
    EXPECT_TRUE(m.zooming());
    run(0.5f);
    EXPECT_LT(distance(m.object().localPosition(), m.cameraStartOffset() - f * 2.f), 0.25f);
    run(0.6f);
    EXPECT_FALSE(m.zooming());
    EXPECT_LT(distance(m.object().localPosition(), m.cameraStartOffset()), 0.1f);
}

}  // namespace
}  // namespace kr::test
