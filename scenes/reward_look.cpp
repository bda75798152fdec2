/*
 * Two components show a paid bonus, and two builder functions attach and wire them. FlyingCoin
 * runs one routine per activation: it waits out an ad, projects its object's position to reference
 * pixels, then moves its image to the widget on "CoinIcon". CollectedLook polls the GameManager
 * each frame and changes its button once. The components share no state; each works through the
 * pointers its builder sets.
 */
#include "scenes/reward_look.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_system.h"
#include "level/GameManager.h"
#include "scenes/dialog_widgets.h"

namespace kr {

namespace {

const Color kGold{1.f, 0.8f, 0.1f, 1.f};

bool adOnScreen(Engine& e) {
    return e.services.ads && e.services.ads->overlay().kind != AdOverlayKind::None;
}

// One bonus coin: from above the hero's head to the coin counter on an arc, in real time.
struct FlyingCoin : Component {
    UIImage* image = nullptr;
    int index = 0;
    float flightSeconds = 0.6f;

    void onActivate() override {
        image->opacity = 0;
        startRoutine(fly());
    }

  private:
    Routine fly() {
        // The stagger applies only after a wait: once the ad goes, the coin with index 3 starts
        // 0.3 s later, while with no ad on screen every coin starts at once.
        if (adOnScreen(engine())) {
            while (adOnScreen(engine())) co_await nextFrame();
            co_await waitUnscaled(0.1f * float(index));
        }
        UIImage* icon = findWidget<UIImage>(engine(), "CoinIcon");
        Vec2 from;
        // Without the icon or a projectable start point the routine ends here, and the image stays
        // at opacity 0.
        if (!icon || !ui::worldToReference(scene(), object().position(), &from)) co_return;
        const Vec2 to = ui::screenToReference(engine(), screenRectOf(engine(), *icon).center());
        // With the anchor at the corner, offset is a plain reference-pixel position, the same
        // space as from and to.
        image->anchor = {0, 0};
        for (float t = 0; t < flightSeconds; t += time().unscaledFrameTime()) {
            float u = t / flightSeconds;
            // Smoothstep easing, slow at both ends: a quarter of the time covers about 0.16 of the
            // way, half the time covers 0.5.
            float e = u * u * (3 - 2 * u);
            Vec2 p = from + (to - from) * e;
            p.y -= std::sin(u * 3.14159f) * 90.f;  // an arc up over the screen
            image->offset = p;
            image->opacity = std::min(1.f, u * 6.f);
            co_await nextFrame();
        }
        image->offset = to;
        image->opacity = 0;
        // The counter's icon swells a little as each coin lands.
        const Vec2 size = icon->size;
        icon->size = size * 1.35f;
        co_await waitUnscaled(0.08f);
        icon->size = size;
    }
};

struct CollectedLook : Component {
    GameManager* gm = nullptr;
    UIButton* button = nullptr;
    UILabel* amount = nullptr;
    SceneObject* tick = nullptr;
    bool collected = false;

    // Runs the check on activation too, so a button shown after the payment doesn't spend a frame
    // in its old look.
    void onActivate() override { onFrame(); }
    void onFrame() override {
        // The collected flag latches, so the change is applied once and is not undone here.
        if (collected || !gm || !gm->rewardReceived()) return;
        collected = true;
        button->setText("Collected");
        button->textColor = Color(0.92f, 0.93f, 0.96f, 1);
        if (amount) amount->opacity = 0.5f;
        if (tick) tick->setActive(true);
    }
};

}  // namespace

void addFlyingCoin(Scene& s, SceneObject& coin, int index) {
    s.build([&] {
        auto& image = coin.addComponent<UIImage>();
        image.shape = ImageShape::Circle;
        image.color = kGold;
        image.size = {30, 30};
        image.order = kCoinCounterOrder + 2;
        image.blocksPointer = false;
        image.opacity = 0;
        auto& f = coin.addComponent<FlyingCoin>();
        f.image = &image;
        f.index = index;
    });
}

void addCollectedLook(Scene& s, GameManager& gm, UIButton& button, UILabel* amount) {
    s.build([&] {
        auto& look = button.object().addComponent<CollectedLook>();
        look.gm = &gm;
        look.button = &button;
        look.amount = amount;
        auto& tick = ui::image(s, &button.object(), button.object().name + "Tick", button.anchor,
                               button.offset + Vec2{-118, 0}, {40, 40},
                               Color(0.6f, 0.95f, 0.65f, 1), ImageShape::Check, button.order + 1);
        tick.blocksPointer = false;
        look.tick = &tick.object();
        tick.object().setActive(false);
    });
}

}  // namespace kr
