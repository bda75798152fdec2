// The eight costume sets: told apart by their pieces and colours, worn by the level's hero and
// the shop's turntable hero, and never repainting the theme-coloured body.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/color.h"
#include "engine/render/figure_renderer.h"
#include "scenes/figures.h"
#include "tests/level/level_fixture.h"

using namespace kr;

namespace {

// Straight-line distance over red, green and blue; alpha is left out, so colours that differ only
// in opacity count as equal.
float distance(Color a, Color b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}

bool near(Vec3 a, Vec3 b) { return length(a - b) < 1e-4f; }

// Two pieces are the same when they would look the same. Meshes are compared by pointer, but
// materials by colour, so separate material objects of one colour still match.
bool samePiece(const FigurePiece& a, const FigurePiece& b) {
    if (a.joint != b.joint || a.mesh != b.mesh || !near(a.offset, b.offset) ||
        !near(a.scale, b.scale))
        return false;
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped. For unit quaternions 0.9999 allows a difference of about 1.6 degrees.
    if (std::abs(dot(a.rotation, b.rotation)) < 0.9999f) return false;
    if (!a.material || !b.material) return !a.material && !b.material;
    return distance(a.material->color, b.material->color) < 1e-4f;
}

// Compares position by position, so the same pieces in another order count as different. The size
// check must come first, as the loop indexes b by a's length.
bool samePieces(const std::vector<FigurePiece>& a, const std::vector<FigurePiece>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!samePiece(a[i], b[i])) return false;
    return true;
}

// Keeps the original order, which samePieces() depends on.
std::vector<FigurePiece> on(const std::vector<FigurePiece>& pieces, Joint joint) {
    std::vector<FigurePiece> out;
    for (const auto& p : pieces)
        if (p.joint == joint) out.push_back(p);
    return out;
}

// Pieces without a material add nothing, so the result can be shorter than the input.
std::vector<Color> palette(const std::vector<FigurePiece>& pieces) {
    std::vector<Color> out;
    for (const auto& p : pieces)
        if (p.material) out.push_back(p.material->color);
    return out;
}

// A colour of `a` that nothing in `b` comes close to: seen at a glance, not a shade apart.
bool hasColourMissingFrom(const std::vector<Color>& a, const std::vector<Color>& b) {
    // Not symmetric: an empty a gives false, while an empty b gives true as soon as a has a
    // colour. A difference of 0.1 in all three channels is a distance of about 0.17 and still
    // matches; 0.3 in one channel does not.
    for (Color c : a) {
        bool matched = false;
        for (Color d : b) matched = matched || distance(c, d) < 0.25f;
        if (!matched) return true;
    }
    return false;
}

}  // namespace

TEST(CostumeSets, EachSkinHasAHeadPieceAndABeltAndDiffersFromEveryOther) {
    std::vector<std::vector<FigurePiece>> sets;
    for (int k = 0; k < kSkinCount; ++k) {
        sets.push_back(costumePieces(k));
        EXPECT_FALSE(on(sets[k], Head).empty()) << "skin " << k << " has no head piece";
        EXPECT_FALSE(on(sets[k], Hips).empty()) << "skin " << k << " has no belt";
        EXPECT_GE(sets[k].size(), 4u) << "skin " << k << " is more than a hat";
        for (const auto& p : sets[k]) {
            EXPECT_TRUE(p.mesh) << "skin " << k;
            // The product is zero as soon as one axis is zero, which catches a flattened piece in
            // a single check.
            EXPECT_GT(p.scale.x * p.scale.y * p.scale.z, 0.0f)
                << "skin " << k << " has a flat piece";
        }
    }
    // b starts after a, so each pair is compared once and no skin with itself.
    for (int a = 0; a < kSkinCount; ++a)
        for (int b = a + 1; b < kSkinCount; ++b) {
            SCOPED_TRACE("skins " + std::to_string(a) + " and " + std::to_string(b));
            EXPECT_FALSE(samePieces(on(sets[a], Head), on(sets[b], Head))) << "same head piece";
            EXPECT_FALSE(samePieces(sets[a], sets[b]));
            auto pa = palette(sets[a]), pb = palette(sets[b]);
            // One direction is enough: if one set uses a subset of the other's colours, only the
            // larger set has a colour the other lacks.
            EXPECT_TRUE(hasColourMissingFrom(pa, pb) || hasColourMissingFrom(pb, pa))
                << "same colours";
        }
}

TEST(CostumeSets, UnknownSkinsWearOnlyABelt) {
    // Just below the valid range, just past its end, and far outside it.
    for (int skin : {-1, 8, 1000}) {
        auto pieces = costumePieces(skin);
        // Has to stop the test on failure, since the next line reads the first element.
        ASSERT_EQ(pieces.size(), 1u) << skin;
        EXPECT_EQ(pieces[0].joint, Hips);
    }
}

namespace {

struct HeroCostume : test::LevelFixture {
    // The figure sits on the hero's first child, not on the hero itself. The tests ask for it
    // again after each load instead of keeping the reference.
    FigureRenderer& heroFigure() {
        SceneObject* hero = gm().Player;
        EXPECT_TRUE(hero);
        auto* fig =
            hero && hero->child(0) ? hero->child(0)->getComponent<FigureRenderer>() : nullptr;
        EXPECT_TRUE(fig);
        return *fig;
    }
};

}  // namespace

TEST_F(HeroCostume, TheLevelHeroWearsTheStoredSkin) {
    for (int k = 0; k < kSkinCount; ++k) {
        store.setInt(keys::CurrentCar, k);
        load(0);
        frame();
        EXPECT_TRUE(samePieces(heroFigure().pieces, costumePieces(k))) << "skin " << k;
    }
    // A damaged number: no costume objects, so only the plain belt.
    store.setInt(keys::CurrentCar, 42);
    load(0);
    frame();
    // -1 is another number without a costume, so its pieces serve as the expected plain belt for
    // the stored 42.
    EXPECT_TRUE(samePieces(heroFigure().pieces, costumePieces(-1)));
}

TEST_F(HeroCostume, TheThemeStillPaintsTheBodyUnderTheCostume) {
    // Level 25 plays in theme 2; the costume sits over the theme's body colour.
    store.setInt(keys::CurrentCar, 4);
    load(25);
    frame();
    FigureRenderer& fig = heroFigure();
    ASSERT_TRUE(fig.bodyMaterial);
    EXPECT_LT(distance(fig.bodyMaterial->color, hexToColor("FFC701")),
              1e-3f);  // theme 2's hero yellow
    EXPECT_TRUE(samePieces(fig.pieces, costumePieces(4)));
    for (const auto& p : fig.pieces) {
        if (p.material) {
            // Compares pointers, not colours: a costume piece sharing the body's material would
            // change colour whenever the theme paints the body.
            EXPECT_NE(p.material, fig.bodyMaterial) << "a costume piece shares the body's material";
        }
    }
}

// Starts with skin 6 worn and card 2 marked as bought, so that pressing the card selects the skin.
// The figure is fetched once and checked before and after the tap, which shows that the hero is
// dressed anew in place.
TEST(ShopCostume, TheTurntableHeroWearsTheSkinOfThePressedCard) {
    MemorySettingsStore store;
    store.setInt(keys::CurrentCar, 6);
    store.setInt(keys::PurchasedCard(2), 1);
    Services sv;
    sv.settings = &store;
    Engine engine(sv);
    registerScenes(engine);
    engine.openScene(kShopScene);
    engine.step(1.f / 60);
    SceneObject* hero = engine.activeScene().find("ShopHero");
    ASSERT_TRUE(hero && hero->child(0));
    auto* fig = hero->child(0)->getComponent<FigureRenderer>();
    ASSERT_TRUE(fig);
    EXPECT_TRUE(samePieces(fig->pieces, costumePieces(6)));

    auto* card = findWidget<UIButton>(engine, "Card2");
    ASSERT_TRUE(card);
    Vec2 at = screenRectOf(engine, *card).center();
    // Press and release each get a step of their own, so the engine sees the button go down before
    // it comes up.
    engine.pointer.press(at);
    engine.step(1.f / 60);
    engine.pointer.release(at);
    engine.step(1.f / 60);
    EXPECT_EQ(store.getInt(keys::CurrentCar, 0), 2);
    EXPECT_TRUE(samePieces(fig->pieces, costumePieces(2)));
}
