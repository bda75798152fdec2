// What a kill shows on the real level scene, on the real physics: the picture of the contact
// held for a moment while play runs on, the eye shaken, the fallen body thrown back and tipped
// over, coins bursting out, and confetti over the whole screen on the kill that wins.
#include "scenes/kill_feedback.h"

#include <algorithm>

#include "enemies/EnemyManager.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_image.h"
#include "scenes/enemy_templates.h"
#include "tests/level/level_fixture.h"

namespace kr::test {
namespace {

class KillFeedback : public LevelFixture {
  protected:
    std::vector<SceneObject*> named(const std::string& name) {
        std::vector<SceneObject*> out;
        for (auto& o : scene().objects())
            if (!o->dying() && o->name == name) out.push_back(o.get());
        return out;
    }
    Camera& camera() { return *gm().object().getComponent<Camera>(); }
    // Right beside `enemy`, on the side away from its floor's middle, so a throw stays on the
    // floor.
    Vec3 besideOutside(SceneObject* enemy) {
        auto* em = enemy->getComponent<EnemyManager>();
        Vec3 out = enemy->position() - (em->FloorObject ? em->FloorObject->position() : Vec3{});
        out.y = 0;
        return enemy->position() +
               (lengthSquared(out) > 1e-4f ? normalize(out) : Vec3{-1, 0, 0}) * 0.55f;
    }
    // The hero walks into `enemy` (set right beside it); true once the contact killed it.
    bool touch(SceneObject* enemy) {
        auto* em = enemy->getComponent<EnemyManager>();
        gm().Player->setPosition(besideOutside(enemy));
        for (int i = 0; i < 20 && !em->isDead; ++i) frame();
        return em->isDead;
    }
};

TEST_F(KillFeedback, TheContactHoldsItsPictureShakesTheEyeAndThrowsTheBodyBack) {
    GameManager& m = load(1);
    click("PlayButton");
    SceneObject* enemy = m.allEnemies().front();
    const Vec3 heroAt = besideOutside(enemy);
    const float groundY = enemy->position().y;
    ASSERT_TRUE(touch(enemy));

    // The frame of the contact is drawn, then its picture stays for about 0.07 s of real
    // time while game time goes on at its own pace.
    EXPECT_FALSE(engine->time.pictureHeld());
    const double before = engine->time.gameTime();
    int held = 0;
    for (int i = 0; i < 12; ++i) {
        frame();
        held += engine->time.pictureHeld();
        if (i == 0) {
            EXPECT_TRUE(engine->time.pictureHeld());
        }
        if (engine->time.pictureHeld()) {
            EXPECT_EQ(length(camera().shakeOffset), 0.f);
        }
    }
    EXPECT_GE(held, 4);
    EXPECT_LE(held, 6);
    EXPECT_NEAR(engine->time.gameTime() - before, 12 / 60.0, 1e-4) << "play is not stopped";

    // Then the eye shakes a little and settles back onto the camera's own placement.
    float most = 0;
    SceneObject* ragdoll = enemy->getComponent<EnemyManager>()->RagDollBody;
    float highest = 0, farthest = 0;
    for (int i = 0; i < 90; ++i) {
        frame();
        most = std::max(most, length(camera().shakeOffset));
        highest = std::max(highest, enemy->position().y - groundY);
        Vec3 d = ragdoll->position() - heroAt;
        d.y = 0;
        farthest = std::max(farthest, length(d));
    }
    EXPECT_GT(most, 0.03f);
    EXPECT_LT(most, 0.3f);
    EXPECT_EQ(length(camera().shakeOffset), 0.f);

    // The body flew off the ground away from the hero and came down lying.
    EXPECT_GT(highest, 0.3f);
    EXPECT_GT(farthest, 1.5f);
    EXPECT_FLOAT_EQ(fallenTipped(*enemy), 1.f);
    EXPECT_LT(std::abs(ragdoll->position().y - groundY), 0.6f);
}

// The fallen body does not drop flat at once: it tips over, away from the hero.
TEST_F(KillFeedback, TheFallenBodyTipsOverAwayFromTheHero) {
    GameManager& m = load(1);
    click("PlayButton");
    SceneObject* enemy = m.allEnemies().front();
    ASSERT_TRUE(touch(enemy));
    EXPECT_LT(fallenTipped(*enemy), 0.2f);
    run(0.2f);
    const float midway = fallenTipped(*enemy);
    EXPECT_GT(midway, 0.1f);
    EXPECT_LT(midway, 1.f);
    run(0.4f);
    EXPECT_FLOAT_EQ(fallenTipped(*enemy), 1.f);
    // Lying head first along the throw: the head is further from the hero than the feet.
    SceneObject* ragdoll = enemy->getComponent<EnemyManager>()->RagDollBody;
    const Vec3 head = ragdoll->localToWorld({0, 1.6f, 0});
    const Vec3 feet = ragdoll->position();
    const Vec3 hero = m.Player->position();
    EXPECT_GT(distance(head, hero), distance(feet, hero) + 1.f);
}

TEST_F(KillFeedback, CoinsBurstUpAndOutAndEndThemselves) {
    GameManager& m = load(1);
    click("PlayButton");
    SceneObject* enemy = m.allEnemies().front();
    ASSERT_TRUE(touch(enemy));
    const float startY = enemy->position().y + 1.2f;
    auto coins = named("PayoutPiece");
    ASSERT_EQ(coins.size(), 6u);
    run(0.25f);
    float spread = 0;
    for (SceneObject* c : named("PayoutPiece")) {
        EXPECT_GT(c->position().y, startY + 0.5f);
        for (SceneObject* other : named("PayoutPiece"))
            spread = std::max(spread, distance(c->position(), other->position()));
    }
    EXPECT_GT(spread, 0.5f) << "they fly apart";
    run(1.f);
    EXPECT_TRUE(named("PayoutPiece").empty());
    EXPECT_TRUE(named("KillPayout").empty());
}

// A retried level throws the same enemy again when it falls again.
TEST_F(KillFeedback, AnEnemyKilledAgainAfterARetryIsThrownAgain) {
    GameManager& m = load(3);
    ASSERT_GE(m.allEnemies().size(), 2u);
    click("PlayButton");
    SceneObject* enemy = m.allEnemies().front();
    ASSERT_TRUE(touch(enemy));
    run(1.f);
    EXPECT_FLOAT_EQ(fallenTipped(*enemy), 1.f);
    m.PlayerKilled();
    run(1.5f);
    m.ReplayScene();
    click("PlayButton");
    ASSERT_TRUE(touch(enemy));
    EXPECT_LT(fallenTipped(*enemy), 0.2f);
}

// Confetti on the kill that wins, not before; all over the screen, over every panel, taking no
// presses, and gone again by itself.
TEST_F(KillFeedback, TheWinningKillFillsTheScreenWithConfetti) {
    GameManager& m = load(3);
    ASSERT_EQ(m.allEnemies().size(), 2u);
    click("PlayButton");
    auto* shower = find("WinConfetti")->getComponent<ScreenConfetti>();
    ASSERT_NE(shower, nullptr);
    m.EnemyKilled();
    run(0.3f);
    EXPECT_FALSE(shower->playing());
    m.EnemyKilled();
    ASSERT_TRUE(shower->playing());

    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    size_t mostAtOnce = 0;
    for (int i = 0; i < 150; ++i) {
        frame();
        size_t shown = 0;
        for (UIImage* p : shower->pieceImages()) {
            if (!p->visible()) continue;
            ++shown;
            EXPECT_FALSE(p->blocksPointer);
            minX = std::min(minX, p->offset.x);
            maxX = std::max(maxX, p->offset.x);
            minY = std::min(minY, p->offset.y);
            maxY = std::max(maxY, p->offset.y);
        }
        mostAtOnce = std::max(mostAtOnce, shown);
    }
    EXPECT_GE(mostAtOnce, 60u);
    EXPECT_LT(minX, 60.f);
    EXPECT_GT(maxX, 480.f);
    EXPECT_LT(minY, 60.f);
    EXPECT_GT(maxY, 900.f);
    int panelOrder = 0;
    for (auto* img : m.ResultSuccessUI->getComponentsInChildren<UIImage>(true))
        panelOrder = std::max(panelOrder, img->order);
    EXPECT_GT(shower->pieceImages().front()->order, panelOrder);
    run(3.f);
    EXPECT_FALSE(shower->playing());
    EXPECT_FALSE(find("WinConfetti")->activeSelf());
}

}  // namespace
}  // namespace kr::test
