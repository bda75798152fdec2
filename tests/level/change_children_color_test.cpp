/*
 * Tints a small hierarchy through ChangeColor on a bare engine and checks the start colour of each
 * particle child.
 */
#include <gtest/gtest.h>

#include "engine/render/particle_system.h"
#include "engine/scene/engine.h"
#include "level/ChangeChildrenColor.h"

using namespace kr;

namespace {

TEST(ChangeChildrenColor, TintsParticleChildrenKeepingTheirAlpha) {
    Engine engine;
    engine.addScene("fx", [](Scene&) {});
    engine.openScene(0);
    Scene& s = engine.activeScene();
    auto& root = s.createObject("Splash");
    auto& tint = root.addComponent<ChangeChildrenColor>();
    auto& a = s.createObject("A", &root);
    a.addComponent<ParticleSystem>().startColor = Color(1, 1, 1, 0.25f);
    auto& plain = s.createObject("Plain", &root);
    auto& b = s.createObject("B", &root);
    b.addComponent<ParticleSystem>().startColor = Color(0, 0, 0, 1);
    // The child without particles and the null entry sit before B, so B's new colour shows that
    // neither ends the pass early.
    tint.Childrens = {&a, &plain, nullptr, &b};
    tint.ChangeColor(Color(1.f, 0.78f, 0.f, 0.5f));
    // Red, green and blue come from the argument, but its alpha of 0.5 is dropped: A stays at
    // 0.25, B at 1.
    EXPECT_EQ(a.getComponent<ParticleSystem>()->startColor, Color(1.f, 0.78f, 0.f, 0.25f));
    EXPECT_EQ(b.getComponent<ParticleSystem>()->startColor, Color(1.f, 0.78f, 0.f, 1.f));
}

}  // namespace
