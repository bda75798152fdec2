// Running at a barrier of the real level scene at an angle: the hero slides along it at the
// part of its speed that runs along the wall, and never comes out beyond it.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "engine/animation/animator.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "scenes/floor_templates.h"
#include "scenes/hero.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

struct SlideCase {
    float offSquare;  // degrees between the run and the wall's normal
    float along;      // units along the wall in one second: 5 × sin(offSquare)
};

std::string slideName(const SlideCase& c) {
    return std::to_string(int(c.offSquare)) + "DegreesOffSquare";
}
void PrintTo(const SlideCase& c, std::ostream* os) { *os << slideName(c); }

class WallSlide : public LevelFixture, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(WallSlide, KeepsThePartOfTheStepAlongTheWall) {
    GameManager& g = load(1);
    g.ParkourHolder->setActive(false);
    g.StartGame();
    frame();
    // Near the middle of floor 0's left barrier (its inner face at x = -3.85), away from the
    // enemy on the right.
    SceneObject& hero = *g.Player;
    hero.setPosition({-3.f, 0, -3.5f});
    const float a = GetParam().offSquare * kDegToRad;
    const Vec2 anchor{270, 700}, dir{-std::cos(a), std::sin(a)};  // world x, z
    engine->pointer.press(anchor);
    frame();
    engine->pointer.moveTo({anchor.x + 80 * dir.x, anchor.y - 80 * dir.y});
    Animator& animator = *hero.child(0)->getComponent<Animator>();
    for (int i = 0; i < 60 && !animator.isInState("mixamo_com"); ++i) frame();
    run(0.5f);  // at the wall
    const float wallFace = -kFloorWidth / 2 + 0.15f;
    ASSERT_LT(hero.position().x, wallFace + kHeroRadius + 0.1f);
    const Vec3 start = hero.position();
    run(1.f);
    EXPECT_NEAR(hero.position().z - start.z, GetParam().along, 0.15f);
    EXPECT_GT(hero.position().x, wallFace + kHeroRadius - 0.02f);
}
INSTANTIATE_TEST_SUITE_P(Barrier, WallSlide,
                         ::testing::Values(SlideCase{20, 1.71f}, SlideCase{45, 3.54f}),
                         [](const auto& info) { return slideName(info.param); });

}  // namespace
}  // namespace kr::test
