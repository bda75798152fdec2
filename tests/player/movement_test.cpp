// Steering through the real pointer, physics and animation.
#include <gtest/gtest.h>

#include "common/physics_layers.h"
#include "engine/animation/animator.h"
#include "engine/physics/layers.h"
#include "player/PlayerMovement.h"
#include "tests/play/play_world.h"

namespace kr::test {
namespace {

// Steering measures screen points from the bottom edge (screen up is world +z); the pointer
// counts from the top. This turns a steering point into where the finger is.
Vec2 finger(const PlayWorld& w, Vec2 steeringPoint) {
    return {steeringPoint.x, w.engine.screenSize.y - steeringPoint.y};
}

float yaw(const SceneObject& o) { return wrapAngle(o.eulerAngles().y); }

Animator& heroAnimator(PlayWorld& w) { return *w.hero->child(0)->getComponent<Animator>(); }

TEST(PlayerMovement, DragUpTurnsToPlusZAndRunsFiveUnitsPerSecond) {
    HeroSetup setup;
    // Starting at 90, facing +x, makes the final yaw of 0 the drag's doing and not the starting
    // pose.
    setup.yaw = 90;
    PlayWorld w({}, setup);
    w.play();
    w.step(5);
    w.engine.pointer.press(finger(w, {100, 100}));
    // This frame runs with the finger still at (100, 100), so the press point is known before the
    // drag to (100, 300).
    w.step();
    w.engine.pointer.moveTo(finger(w, {100, 300}));
    ASSERT_TRUE(w.stepUntil([&] { return heroAnimator(w).isInState("mixamo_com"); }, 1));
    w.step(2);
    EXPECT_NEAR(deltaAngle(yaw(*w.hero), 0), 0, 0.01f);
    // Measured only after the turn: frames run at the old yaw of 90 would add to moved.x and break
    // its 0.02 bound. Sixty steps must then cover 5 units, about 0.083 each.
    Vec3 start = w.hero->position();
    w.step(60);
    Vec3 moved = w.hero->position() - start;
    EXPECT_NEAR(moved.z, 5.f, 0.05f);
    EXPECT_NEAR(moved.x, 0.f, 0.02f);
}

struct DragCase {
    Vec2 to;
    float yaw;
};

TEST(PlayerMovement, DragDirectionsGiveTheYawTable) {
    // Each yaw is the direction of `to` minus the press point (200, 200), in degrees from screen
    // up towards the right: (400, 200) gives (200, 0) and so 90, while (0, 0) gives (-200, -200)
    // and so 225.
    const DragCase cases[] = {{{200, 300}, 0}, {{400, 200}, 90}, {{200, 100}, 180},
                              {{0, 200}, 270}, {{400, 400}, 45}, {{0, 0}, 225}};
    for (const DragCase& c : cases) {
        PlayWorld w;
        w.play();
        w.engine.pointer.press(finger(w, {200, 200}));
        w.step();
        w.engine.pointer.moveTo(finger(w, c.to));
        w.stepUntil([&] { return heroAnimator(w).isInState("mixamo_com"); }, 1);
        w.step(2);
        EXPECT_NEAR(deltaAngle(yaw(*w.hero), c.yaw), 0, 0.01f)
            << "drag to " << c.to.x << "," << c.to.y;
        EXPECT_NEAR(w.hero->eulerAngles().x, 0, 1e-3f);
    }
}

TEST(PlayerMovement, PointerWithinAQuarterPixelDoesNotTurn) {
    HeroSetup setup;
    setup.yaw = 90;
    PlayWorld w({}, setup);
    w.play();
    w.engine.pointer.press(finger(w, {300, 300}));
    w.step();
    // The offset (0.2, 0.1) is about 0.22 long, under a quarter pixel. If it did count as a drag,
    // it would turn the hero to about 63 degrees.
    w.engine.pointer.moveTo(finger(w, {300.2f, 300.1f}));
    w.stepUntil([&] { return heroAnimator(w).isInState("mixamo_com"); }, 1);
    Vec3 start = w.hero->position();
    w.step(30);
    EXPECT_NEAR(yaw(*w.hero), 90, 0.01f);
    EXPECT_NEAR(w.hero->position().x - start.x, 2.5f, 0.05f);
}

TEST(PlayerMovement, RunsBeforeTheRunningStateButTurnsOnlyInIt) {
    HeroSetup setup;
    setup.yaw = 90;
    PlayWorld w({}, setup);
    w.play();
    w.engine.pointer.press(finger(w, {300, 300}));
    // Press and drag both land before the single step. The drag up asks for yaw 0, so a yaw still
    // at 90 afterwards shows that turning waits for the running state.
    w.engine.pointer.moveTo(finger(w, {300, 500}));
    Vec3 start = w.hero->position();
    w.step();
    // The press frame already moves the hero in its old facing; the running state comes later.
    EXPECT_FALSE(heroAnimator(w).isInState("mixamo_com"));
    EXPECT_GT(w.hero->position().x, start.x);
    EXPECT_NEAR(yaw(*w.hero), 90, 0.01f);
}

TEST(PlayerMovement, LongFrameMovesAtMostFiveUnits) {
    PlayWorld w;
    w.play();
    w.engine.pointer.press({270, 480});
    w.stepUntil([&] { return heroAnimator(w).isInState("mixamo_com"); }, 1);
    Vec3 start = w.hero->position();
    // At 5 units a second a frame of 1.5 s would give 7.5 units. The bounds of 4.9 and 5 hold only
    // if a frame counts for at most one second.
    w.step(1, 1.5f);
    Vec3 moved = w.hero->position() - start;
    EXPECT_LE(std::sqrt(moved.x * moved.x + moved.z * moved.z), 5.f + 1e-3f);
    EXPECT_GT(moved.z, 4.9f);
}

TEST(PlayerMovement, PressAndReleaseInOneFrameCountAsAPress) {
    PlayWorld w;
    w.play();
    w.engine.pointer.press({270, 480});
    // Both events arrive before one step, so the press has to be kept although the finger is up
    // when the frame runs.
    w.engine.pointer.release({270, 480});
    w.step();
    auto* steering = w.hero->getComponent<PlayerMovement>();
    EXPECT_TRUE(steering->pressed());
    Vec3 start = w.hero->position();
    w.step(30);
    EXPECT_GT(w.hero->position().z - start.z, 2.f);
    // The finger is already up: only the next touch's release stops the run.
    w.engine.pointer.press({270, 480});
    w.step(5);
    EXPECT_TRUE(steering->pressed());
    w.engine.pointer.release({270, 480});
    w.step();
    EXPECT_FALSE(steering->pressed());
}

TEST(PlayerMovement, PointerDoesNothingOnceTheLevelHasEnded) {
    PlayWorld w;  // hasGameFinished stays true: the menu
    w.step(3);
    Vec3 start = w.hero->position();
    w.engine.pointer.press({270, 480});
    w.step();
    w.engine.pointer.moveTo({470, 480});
    w.step(30);
    EXPECT_FALSE(w.hero->getComponent<PlayerMovement>()->pressed());
    EXPECT_NEAR(w.hero->position().x, start.x, 1e-3f);
    EXPECT_NEAR(w.hero->position().z, start.z, 1e-3f);
    EXPECT_FALSE(heroAnimator(w).getBool("isRunning"));
}

// A flip piece: a solid box with a trigger volume around it on the same object.
SceneObject& flipPiece(Scene& s, Vec3 at) {
    SceneObject& piece = s.createObject("Flip Box");
    piece.tag = "Parkour";
    piece.layer = level_layers::Parkour;
    piece.setPosition(at);
    // The solid box goes on first because the test below fetches it with
    // getComponent<BoxCollider>(), which has to return this one and not the trigger.
    piece.addComponent<BoxCollider>().size = {2, 1, 1};
    auto& volume = piece.addComponent<BoxCollider>();
    // Deeper than the solid by 0.8 on each side in z, so a runner enters the trigger before he
    // touches the solid. For a piece at z = 4 the solid covers 3.5 to 4.5 and the trigger 2.7 to
    // 5.3.
    volume.size = {2.4f, 1.6f, 2.6f};
    volume.isTrigger = true;
    return piece;
}

TEST(PlayerMovement, RunningHeroPassesThroughAParkourPieceAndCollidesAgainAfter) {
    SceneObject* piece = nullptr;
    PlayWorld w([&](Scene& s, PlayWorld&) { piece = &flipPiece(s, {0, 0.5f, 4}); });
    w.play();
    w.engine.pointer.press({270, 480});
    w.stepUntil([&] { return heroAnimator(w).isInState("mixamo_com"); }, 1);
    auto* steering = w.hero->getComponent<PlayerMovement>();
    auto* solid = piece->getComponent<BoxCollider>();
    auto* body = w.hero->getComponent<Collider>();
    ASSERT_TRUE(w.stepUntil([&] { return steering->passingThrough(); }, 2));
    EXPECT_TRUE(w.physics().isIgnoringCollision(*solid, *body));
    EXPECT_TRUE(w.stepUntil([&] { return heroAnimator(w).isInState("Flip"); }, 1));
    // Released inside the piece, the hero still carries on through it.
    w.engine.pointer.release({270, 480});
    ASSERT_TRUE(w.stepUntil([&] { return !steering->passingThrough(); }, 3));
    // 4.5 is the far face of the solid, 4 + 0.5, so he has come out beyond it and was not pushed
    // back.
    EXPECT_GT(w.hero->position().z, 4.5f);
    EXPECT_FALSE(w.physics().isIgnoringCollision(*solid, *body));
    EXPECT_FALSE(steering->blocked());
}

TEST(PlayerMovement, IdleHeroPushedIntoAPieceIsStoppedByItsBody) {
    SceneObject* piece = nullptr;
    PlayWorld w([&](Scene& s, PlayWorld&) {
        piece = &s.createObject("Slide Wall");
        piece->tag = "Parkour";
        // The near face lies at 1.2 - 0.5 = 0.7, so the hero placed at 0.45 further down has his
        // origin 0.25 in front of it.
        piece->setPosition({0, 0.5f, 1.2f});
        piece->addComponent<BoxCollider>().size = {2, 1, 1};
    });
    w.play();
    w.step(5);
    // Not running: no trigger volume here, so the body stops the hero's lunge-free steps.
    w.hero->setPosition({0, 0, 0.45f});
    auto* steering = w.hero->getComponent<PlayerMovement>();
    ASSERT_TRUE(w.stepUntil([&] { return steering->blocked(); }, 1));
    float z0 = w.hero->position().z;
    w.step(10);
    EXPECT_LT(w.hero->position().z, z0);  // pushed back, away from the piece's origin
}

TEST(PlayerMovement, RunningIntoAThinBarrierNeverComesOutBeyondIt) {
    layers::setName(level_layers::Barrier, "Barrier");
    PlayWorld w([&](Scene& s, PlayWorld& pw) {
        pw.box(s, "BarrierTop", {0, 0.4f, 2}, {8, 0.8f, 0.3f}).layer = level_layers::Barrier;
    });
    w.play();
    w.engine.pointer.press({270, 480});
    // At 5 units a second these 180 steps would carry a free runner about 15 units, far past the
    // barrier.
    w.step(60 * 3);
    // The near face is at 2 - 0.15 = 1.85 and his centre must stay a radius short of it, with 0.02
    // of slack. The lower bound below shows that he did run up to it.
    EXPECT_LT(w.hero->position().z, 2 - 0.15f - kHeroRadius + 0.02f);
    EXPECT_GT(w.hero->position().z, 1.f);
}

}  // namespace
}  // namespace kr::test
