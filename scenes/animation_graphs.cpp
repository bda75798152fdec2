/*
 * Builds the animation graphs of the hero, the enemy and the fallen enemy out of procedural clips.
 * A clip is a function that takes the position t within one pass of a state and changes a pose;
 * small helpers make single motions, and layered combines them into the full motion of a state.
 * Transitions then pick the state from parameters that game code sets by name. State, parameter
 * and event names are plain strings matched elsewhere, so a rename has to be made on both sides.
 * The graphs are built on first request and then shared as const objects.
 */
#include "scenes/animation_graphs.h"

#include <cmath>

#include "engine/animation/anim_graph.h"

namespace kr {

namespace {

using namespace clips;
using M = AnimCondMode;

// Rotation conventions of the rest pose (standing, arms down, facing +z): a positive x turn
// tips an upward segment forwards and swings a hanging limb backwards; a positive z turn
// swings a hanging arm towards +x (the figure's right).

// Turns one joint by Euler angles interpolated over the pass with a smooth ease.
Clip tween(Joint joint, Vec3 from, Vec3 to, float start = 0, float end = 1) {
    // Before start the joint holds from and after end it holds to, so a pose reached early lasts
    // for the rest of the pass. The ease is flat at both ends: a quarter of the way in, u = 0.25
    // becomes 0.156. end must differ from start, because their difference is the divisor.
    return [=](float t, Pose& p) {
        float u = clamp01((t - start) / (end - start));
        u = u * u * (3 - 2 * u);
        p.joints[joint] = p.joints[joint] * fromEuler(lerp(from, to, u));
    };
}

// Spins the whole body about `axis` once over [start, end] of the pass.
Clip spin(Vec3 axis, float degrees, float start, float end) {
    return [=](float t, Pose& p) {
        float u = clamp01((t - start) / (end - start));
        u = u * u * (3 - 2 * u);
        // The turn multiplies from the left, unlike in tween, so it acts outside whatever rotation
        // the hips already have and the body turns as one piece. A full 360 ends in the starting
        // orientation, which lets the exit blend begin without a jump.
        p.joints[Hips] = angleAxis(degrees * u, axis) * p.joints[Hips];
    };
}

// Adds to the root offset instead of setting it, so it can be combined with other root motion. The
// to offset stays in force after end, which keeps a sliding or dead body low.
Clip rootTween(Vec3 from, Vec3 to, float start = 0, float end = 1) {
    return [=](float t, Pose& p) {
        float u = clamp01((t - start) / (end - start));
        p.rootOffset += lerp(from, to, u * u * (3 - 2 * u));
    };
}

// The legs run half a cycle apart, and each upper arm shares the phase of the opposite leg. The
// knees' base bend of 45 is larger than their swing of 30, so they never bend the wrong way. The
// body bobs twice per cycle, once for each stride. A positive lean tips the spine forwards.
Clip runCycle(float lean) {
    return layered({
        hold(Spine, {lean, 0, 0}),
        swing(LeftUpperLeg, {1, 0, 0}, 40, 1, 0),
        swing(RightUpperLeg, {1, 0, 0}, 40, 1, 0.5f),
        swing(LeftLowerLeg, {1, 0, 0}, 30, 1, 0.25f, {45, 0, 0}),
        swing(RightLowerLeg, {1, 0, 0}, 30, 1, 0.75f, {45, 0, 0}),
        swing(LeftUpperArm, {1, 0, 0}, 35, 1, 0.5f, {0, 0, -8}),
        swing(RightUpperArm, {1, 0, 0}, 35, 1, 0, {0, 0, 8}),
        hold(LeftLowerArm, {-75, 0, 0}),
        hold(RightLowerArm, {-75, 0, 0}),
        rootBob(0.06f, 2),
    });
}

// The arms rest 6 degrees out from the body and sway by 3, so they never swing into it; the
// half-cycle offset keeps them from moving in step.
Clip idleCycle() {
    return layered({
        swing(Spine, {1, 0, 0}, 2, 1, 0),
        swing(LeftUpperArm, {0, 0, 1}, 3, 1, 0, {0, 0, -6}),
        swing(RightUpperArm, {0, 0, 1}, 3, 1, 0.5f, {0, 0, 6}),
        hold(LeftLowerArm, {-20, 0, 0}),
        hold(RightLowerArm, {-20, 0, 0}),
    });
}

// Both exits of a one-shot move: back to running while the finger is down, else idle.
void exits(AnimGraph& g, const std::string& from) {
    // Both transitions wait for the end of the pass, and their conditions are opposites, so
    // exactly one applies when the move is over.
    g.addTransition(from, "mixamo_com").exitAt(1).when("isRunning").blend(0.05f);
    g.addTransition(from, "Idle").exitAt(1).when("isRunning", M::IfNot).blend(0.1f);
}

// PlayerMovement compares the current state with "mixamo_com" and "Flying Kick" and sets
// "isRunning" every frame until the game is finished. Renaming any of these here alone would stop
// steering or the kick's forward travel.
std::shared_ptr<const AnimGraph> makeHeroGraph() {
    auto g = std::make_shared<AnimGraph>();
    g->addBool("isRunning").addTrigger("isKick").addTrigger("isFlip").addTrigger("isSlide");
    g->addInt("Style").addBool("isDead").addBool("hasWon");

    g->addState("Idle", 1.6f, true, idleCycle());
    g->addState("mixamo_com", 0.55f, true, runCycle(12));
    // The clip only lifts the body; the travel comes from PlayerMovement, which steps forward
    // while this state is current. At its speed of 5, a pass of 0.7 seconds covers about 3.5
    // units. The limbs reach the kick by 35% of the pass and hold it.
    g->addState("Flying Kick", 0.7f, false,
                layered({
                    tween(RightUpperLeg, {0, 0, 0}, {-95, 0, 0}, 0, 0.35f),
                    tween(LeftUpperLeg, {0, 0, 0}, {-30, 0, 0}, 0, 0.35f),
                    tween(LeftLowerLeg, {0, 0, 0}, {100, 0, 0}, 0, 0.35f),
                    tween(Spine, {0, 0, 0}, {-18, 0, 0}, 0, 0.35f),
                    tween(LeftUpperArm, {0, 0, 0}, {0, 0, -70}, 0, 0.3f),
                    tween(RightUpperArm, {0, 0, 0}, {0, 0, 70}, 0, 0.3f),
                    rootHump({0, 0.55f, 0}),
                }));
    // Front flip and side flip.
    g->addState("Flip", 0.75f, false,
                layered({
                    hold(LeftUpperLeg, {-80, 0, 0}),
                    hold(RightUpperLeg, {-80, 0, 0}),
                    hold(LeftLowerLeg, {110, 0, 0}),
                    hold(RightLowerLeg, {110, 0, 0}),
                    hold(LeftUpperArm, {-60, 0, 0}),
                    hold(RightUpperArm, {-60, 0, 0}),
                    spin({1, 0, 0}, 360, 0.1f, 0.9f),
                    rootHump({0, 1.3f, 0}),
                }));
    // The turn takes the middle 80% of the pass, 0.6 of 0.75 seconds, and the body is upside down
    // exactly halfway through.
    g->addState("Side Flip", 0.75f, false,
                layered({
                    hold(LeftUpperArm, {0, 0, -150}),
                    hold(RightUpperArm, {0, 0, 150}),
                    hold(LeftUpperLeg, {0, 0, -25}),
                    hold(RightUpperLeg, {0, 0, 25}),
                    spin({0, 0, 1}, -360, 0.1f, 0.9f),
                    rootHump({0, 1.2f, 0}),
                }));
    // Leaning-back slide and knee slide.
    g->addState("Slide", 0.8f, false,
                layered({
                    tween(Hips, {0, 0, 0}, {-65, 0, 0}, 0, 0.25f),
                    hold(LeftUpperLeg, {-20, 0, 0}),
                    hold(RightLowerLeg, {60, 0, 0}),
                    hold(LeftUpperArm, {-40, 0, -20}),
                    hold(RightUpperArm, {-40, 0, 20}),
                    rootTween({0, 0, 0}, {0, -0.55f, 0}, 0, 0.25f),
                }));
    g->addState("Knee Slide", 0.8f, false,
                layered({
                    hold(Spine, {-25, 0, 0}),
                    hold(LeftUpperLeg, {-90, 0, 0}),
                    hold(LeftLowerLeg, {90, 0, 0}),
                    hold(RightUpperLeg, {10, 0, 0}),
                    hold(RightLowerLeg, {95, 0, 0}),
                    hold(LeftUpperArm, {0, 0, -100}),
                    hold(RightUpperArm, {0, 0, 100}),
                    rootTween({0, 0, 0}, {0, -0.45f, 0}, 0, 0.2f),
                }));
    // The hips begin to tip at once but the root sinks only from 20% on, so the body topples
    // backwards before it drops. Both finish at 60%, and the rest of the pass is still.
    g->addState("Death", 1.0f, false,
                layered({
                    tween(Hips, {0, 0, 0}, {-88, 0, 0}, 0, 0.6f),
                    tween(LeftUpperArm, {0, 0, 0}, {0, 0, -80}, 0, 0.6f),
                    tween(RightUpperArm, {0, 0, 0}, {0, 0, 80}, 0, 0.6f),
                    tween(RightUpperLeg, {0, 0, 0}, {-20, 0, 0}, 0, 0.6f),
                    rootTween({0, 0, 0}, {0, -0.65f, 0}, 0.2f, 0.6f),
                }));
    // Both arms swing about the same axis in the same phase, so the raised arms wave to the same
    // side together.
    g->addState("Win", 0.9f, true,
                layered({
                    swing(LeftUpperArm, {0, 0, 1}, 15, 1, 0, {0, 0, -155}),
                    swing(RightUpperArm, {0, 0, 1}, 15, 1, 0, {0, 0, 155}),
                    swing(LeftUpperLeg, {1, 0, 0}, 10, 1, 0),
                    rootBob(0.35f, 1),
                }));
    g->entryState = "Idle";

    // Death and the win pose from anywhere; a death after the win shows the death.
    g->addTransition(kAnyState, "Death").when("isDead").blend(0.1f);
    // Without the isDead guard, both transitions from any state would apply to a hero who has won
    // and then died.
    g->addTransition(kAnyState, "Win").when("hasWon").when("isDead", M::IfNot).blend(0.15f);
    // The blend of 0 makes a reset cut straight to standing instead of showing the body rise from
    // the floor.
    g->addTransition("Death", "Idle").when("isDead", M::IfNot).blend(0);
    g->addTransition("Win", "Idle").when("hasWon", M::IfNot).blend(0);

    g->addTransition("Idle", "mixamo_com").when("isRunning").blend(0.05f);
    g->addTransition("mixamo_com", "Idle").when("isRunning", M::IfNot).blend(0.1f);
    // Kicks and parkour moves start only from running. PlayerMovement stops turning the hero as
    // soon as this blend begins, not when it ends.
    g->addTransition("mixamo_com", "Flying Kick").when("isKick").blend(0.05f);
    // The two Style conditions are complementary, so one flip always matches: 1 gives the side
    // flip, and any other value, such as 0 or 2, gives this one.
    g->addTransition("mixamo_com", "Flip")
        .when("isFlip")
        .when("Style", M::NotEqual, 1)
        .blend(0.05f);
    g->addTransition("mixamo_com", "Side Flip")
        .when("isFlip")
        .when("Style", M::Equals, 1)
        .blend(0.05f);
    // The slides read the same Style parameter as the flips, so it must hold the wanted value by
    // the time isSlide is evaluated.
    g->addTransition("mixamo_com", "Slide")
        .when("isSlide")
        .when("Style", M::NotEqual, 1)
        .blend(0.05f);
    g->addTransition("mixamo_com", "Knee Slide")
        .when("isSlide")
        .when("Style", M::Equals, 1)
        .blend(0.05f);
    // A new one-shot move must be added to this list; otherwise only death or a win could take the
    // hero out of it.
    for (const char* s : {"Flying Kick", "Flip", "Side Flip", "Slide", "Knee Slide"}) exits(*g, s);
    return g;
}

std::shared_ptr<const AnimGraph> makeEnemyGraph() {
    auto g = std::make_shared<AnimGraph>();
    g->addBool("isRunning").addBool("isDead").addBool("isShooting");

    g->addState("Idle", 1.8f, true, idleCycle());
    g->addState("Running", 0.6f, true, runCycle(8));
    // Aim with the right arm; one shot per cycle at the recoil.
    auto& shooting = g->addState("Shooting", kEnemyShootCycle, true,
                                 layered({
                                     hold(RightUpperArm, {-90, 0, 0}),
                                     hold(LeftUpperArm, {-70, 0, 25}),
                                     hold(LeftLowerArm, {-30, 0, 0}),
                                     hold(Spine, {0, -10, 0}),
                                     [](float t, Pose& p) {
                                         // The recoil jumps to full strength just after the middle
                                         // of the cycle and then dies away: at t = 0.75 about 5%
                                         // is left, roughly 1.2 degrees, and by the end almost
                                         // nothing, so the loop restarts without a visible jerk.
                                         float kick = t > 0.5f ? std::exp(-(t - 0.5f) * 12) : 0;
                                         // This turn is about x like the arm's hold, so the angles
                                         // add up: the arm kicks from -90 to about -115, above the
                                         // level aim.
                                         p.joints[RightUpperArm] = p.joints[RightUpperArm] *
                                                                   angleAxis(-25 * kick, {1, 0, 0});
                                     },
                                 }));
    // The event sits at the same 0.5 where the recoil starts, 0.45 seconds into the 0.9 second
    // cycle. Move both together, or the shot and the kick of the arm drift apart.
    shooting.events.push_back({0.5f, "IndicationTrigger", "EnemyShoot"});
    auto& falling = g->addState("Falling", 1.0f, false,
                                layered({
                                    tween(Hips, {0, 0, 0}, {-85, 0, 0}, 0, 0.7f),
                                    tween(LeftUpperArm, {0, 0, 0}, {-60, 0, -60}, 0, 0.7f),
                                    tween(RightUpperArm, {0, 0, 0}, {-60, 0, 60}, 0, 0.7f),
                                    rootTween({0, 0, 0}, {0, -0.6f, 0}, 0.2f, 0.7f),
                                }));
    // Fires after the fall has settled at 70% of the pass, so listeners find the body already
    // down. Falling has no transition out.
    falling.events.push_back({0.9f, "IndicationTrigger", "EnemyFallDown"});
    g->entryState = "Idle";

    g->addTransition(kAnyState, "Falling").when("isDead").blend(0.1f);
    // The isRunning guard gives the chase priority: with both flags set the enemy runs, and it
    // aims once isRunning clears. Clearing isShooting alone does not end the aim; only running or
    // dying does.
    g->addTransition("Idle", "Shooting").when("isShooting").when("isRunning", M::IfNot).blend(0.1f);
    g->addTransition("Running", "Shooting")
        .when("isShooting")
        .when("isRunning", M::IfNot)
        .blend(0.1f);
    g->addTransition("Idle", "Running").when("isRunning").blend(0.1f);
    g->addTransition("Running", "Idle").when("isRunning", M::IfNot).blend(0.15f);
    // A chase interrupts the aim; once the enemy stands again it aims again.
    g->addTransition("Shooting", "Running").when("isRunning").blend(0.1f);
    return g;
}

// The fallen enemy: one still pose, drawn by the ragdoll lying on its back.
std::shared_ptr<const AnimGraph> makeRagdollGraph() {
    auto g = std::make_shared<AnimGraph>();
    // The clip neither turns the hips nor lowers the root, so lying down has to come from the
    // placement of the object that uses it.
    g->addState("Lying", 1.0f, true,
                layered({
                    hold(Head, {-20, 25, 0}),
                    hold(LeftUpperArm, {0, 0, -75}),
                    hold(LeftLowerArm, {-30, 0, 0}),
                    hold(RightUpperArm, {20, 0, 110}),
                    hold(LeftUpperLeg, {0, 0, -15}),
                    hold(RightUpperLeg, {-35, 0, 12}),
                    hold(RightLowerLeg, {55, 0, 0}),
                }));
    g->entryState = "Lying";
    return g;
}

}  // namespace

// The static local is built once, on the first call, and its initialisation is thread-safe. All
// callers share one const graph, so the playback state of a single figure cannot be kept in it.
std::shared_ptr<const AnimGraph> enemyRagdollGraph() {
    static const std::shared_ptr<const AnimGraph> g = makeRagdollGraph();
    return g;
}

std::shared_ptr<const AnimGraph> heroGraph() {
    static const std::shared_ptr<const AnimGraph> g = makeHeroGraph();
    return g;
}

std::shared_ptr<const AnimGraph> enemyGraph() {
    static const std::shared_ptr<const AnimGraph> g = makeEnemyGraph();
    return g;
}

}  // namespace kr
