#include "scenes/result_details.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/game_services.h"
#include "core/settings_keys.h"
#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/scene/ref.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "level/GameManager.h"
#include "player/PlayerManager.h"
#include "scenes/dialog_widgets.h"

namespace kr {

namespace {

// Just above the result panel's own widgets.
constexpr int kDetailOrder = 23;
constexpr int kRingOrder = 70;

// Notes the coin balance as each attempt starts, so a result screen can say what it earned.
struct AttemptWatch : Component {
    GameManager* gm = nullptr;
    int coinsAtStart = 0;
    bool playing = false;
    void onFrame() override {
        bool now = gm && !gm->hasGameFinished;
        if (now && !playing) coinsAtStart = storedInt(engine(), keys::Coins, 0);
        playing = now;
    }
};

// "Kills 2/3   Coins +2", kept current while the screen shows (the bonus adds to it).
struct ResultStats : Component {
    GameManager* gm = nullptr;
    AttemptWatch* watch = nullptr;
    UILabel* label = nullptr;
    void onActivate() override { refresh(); }
    void onFrame() override { refresh(); }
    void refresh() {
        if (!gm || !label) return;
        const int total = int(gm->allEnemies().size());
        const int kills = std::clamp(total - gm->enemiesStanding(), 0, total);
        const int coins = storedInt(engine(), keys::Coins, 0) - (watch ? watch->coinsAtStart : 0);
        label->setText("Kills " + std::to_string(kills) + "/" + std::to_string(total) +
                       "     Coins " + (coins >= 0 ? "+" : "") + std::to_string(coins));
    }
};

// Names the death and rings what dealt it: a pulse for a moment of real time, then a quiet
// ring while the screen shows.
struct DeathReport : Component {
    GameManager* gm = nullptr;
    UILabel* cause = nullptr;
    // Weak: at a scene change the ring can go before this component is deactivated.
    Ref<UIImage> ring;
    float pulseSeconds = 2.4f;
    Vec2 ringSize{120, 120};

    void onActivate() override {
        auto* pm = hero();
        DeathCause c = pm ? pm->deathCause() : DeathCause::None;
        if (cause)
            cause->setText(c == DeathCause::Shot      ? "Shot!"
                           : c == DeathCause::BlownUp ? "Blown up!"
                                                      : "");
        if (ring) {
            ring->object().setActive(false);
            if (pm && pm->killer()) startRoutine(pulse());
        }
    }

  private:
    PlayerManager* hero() const {
        return gm && gm->Player ? gm->Player->getComponent<PlayerManager>() : nullptr;
    }
    // Where the killer stands on screen, in reference pixels; false when it is gone or behind.
    bool place() {
        auto* pm = hero();
        SceneObject* k = pm ? pm->killer() : nullptr;
        Vec2 at;
        if (!k || !ui::worldToReference(scene(), k->position() + Vec3{0, 1.f, 0}, &at))
            return false;
        ring->anchor = {0, 0};
        ring->offset = at;
        return true;
    }
    Routine pulse() {
        ring->object().setActive(true);
        const Vec2 base = ringSize;
        for (float t = 0;; t += time().unscaledFrameTime()) {
            if (!place()) break;
            const bool pulsing = t < pulseSeconds;
            float beat = pulsing ? 0.5f + 0.5f * std::sin(t * 9.f) : 0.f;
            ring->size = base * (1.f + 0.2f * beat);
            ring->opacity = pulsing ? 1.f : 0.6f;
            co_await nextFrame();
        }
        ring->size = base;
        ring->object().setActive(false);
    }

  public:
    // The ring may go first when the scene is torn down: reached through a weak reference.
    ObjectRef ringObject;
    void onDeactivate() override {
        if (SceneObject* r = ringObject.get(); r && !r->dying()) r->setActive(false);
    }
};

UILabel& statsLabel(Scene& s, SceneObject* screen, const char* name, float y) {
    return ui::label(s, screen, name, "", {0.5f, y}, {}, {500, 44}, 30, Color::white(),
                     kDetailOrder);
}

}  // namespace

void addResultDetails(Scene& s, GameManager& gm, const ResultDetailsSetup& setup) {
    s.build([&] {
        AttemptWatch* watch = nullptr;
        if (setup.uiRoot) {
            watch = &setup.uiRoot->addComponent<AttemptWatch>();
            watch->gm = &gm;
        }
        auto stats = [&](SceneObject* screen, const char* name, float y) {
            auto& r = screen->addComponent<ResultStats>();
            r.gm = &gm;
            r.watch = watch;
            r.label = &statsLabel(s, screen, name, y);
        };
        if (SceneObject* win = setup.winScreen) {
            stats(win, "WinStats", 0.285f);
            if (UIButton* cont = setup.continueButton) {
                // Under the screen's buttons and over its panel: a tap anywhere else goes on,
                // with the continue button's own lock.
                ui::button(s, win, "TapAnywhere", "", {0.5f, 0.5f}, {}, {540, 960},
                           Color(0, 0, 0, 0), 21, [cont] {
                               if (cont->clickable()) cont->press();
                           });
            }
        }
        if (SceneObject* lose = setup.loseScreen) {
            stats(lose, "LoseStats", 0.335f);
            auto& report = lose->addComponent<DeathReport>();
            report.gm = &gm;
            report.cause = &ui::label(s, lose, "DeathCause", "", {0.5f, 0.265f}, {}, {500, 64}, 48,
                                      Color::white(), kDetailOrder);
            // Over the screen's buttons too: it takes no presses.
            report.ring = &ui::image(s, lose, "KillerRing", {0.5f, 0.5f}, {}, {120, 120},
                                     Color(1.f, 0.85f, 0.2f, 1), ImageShape::Ring, kRingOrder);
            report.ring->blocksPointer = false;
            report.ringObject = report.ring->object().ref();
            report.ring->object().setActive(false);
        }
    });
}

}  // namespace kr
