#include "scenes/hints.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/game_services.h"
#include "core/settings_keys.h"
#include "enemies/Bullet.h"
#include "enemies/EnemyManager.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "level/GameManager.h"
#include "objects/bomb.h"
#include "scenes/dialog_widgets.h"

namespace kr {

namespace {

// Over the HUD and the field, under the result screens (which hide it anyway).
constexpr int kHintOrder = 15;
constexpr float kTopBand = 0.215f, kLowBand = 0.64f;
const Color kPlate{0.05f, 0.06f, 0.1f, 0.84f};
const Color kHintYellow{1.f, 0.86f, 0.3f, 1};

constexpr std::array<Hint, 4> kWatched{Hint::Cone, Hint::Bullet, Hint::Bomb, Hint::Parkour};

GameManager* gameManagerOf(Scene& s) { return s.mainCameraComponent<GameManager>(); }

bool onScreen(Scene& s, Vec3 world) {
    Vec2 p;
    if (!ui::worldToReference(s, world, &p)) return false;
    UiLayout layout(s.engine().screenSize);
    Vec2 size{s.engine().screenSize.x / layout.scale, s.engine().screenSize.y / layout.scale};
    return p.x > 0 && p.y > 0 && p.x < size.x && p.y < size.y;
}

// The hint plate: fades in, holds, fades out, in real time (slow motion must not stretch it),
// and keeps out of the hero's way.
struct HintPlate : Component {
    UIImage* back = nullptr;
    UILabel* text = nullptr;
    float holdSeconds = 4.f;
    bool low = false;

    void show(const std::string& t, float seconds) {
        text->setText(t);
        holdSeconds = seconds;
        object().setActive(false);
        object().setActive(true);
        startRoutine(play());
    }
    void hide() { object().setActive(false); }
    bool showing() const { return object().activeInHierarchy(); }

    void onFrame() override {
        GameManager* gm = gameManagerOf(scene());
        Vec2 hero;
        if (!gm || !gm->Player || !ui::worldToReference(scene(), gm->Player->position(), &hero))
            return;
        // The hero's figure reaches about 150 reference pixels up from its feet.
        const float top = kTopBand * kUiReferenceSize.y;
        if (!low && hero.y < top + 200) low = true;
        if (low && hero.y > top + 260) low = false;
        place();
    }

  private:
    void place() {
        const float y = low ? kLowBand : kTopBand;
        back->anchor.y = y;
        text->anchor.y = y;
    }
    void setOpacity(float a) {
        back->opacity = a;
        text->opacity = a;
    }
    Routine play() {
        const float fade = 0.25f;
        for (float t = 0; t < holdSeconds + 2 * fade; t += time().unscaledFrameTime()) {
            setOpacity(std::min({1.f, t / fade, (holdSeconds + 2 * fade - t) / fade}));
            co_await nextFrame();
        }
        hide();
    }
};

HintPlate& plate(Scene& s, SceneObject* parent, const std::string& name) {
    SceneObject& o = ui::node(s, parent, name, false);
    auto& p = o.addComponent<HintPlate>();
    p.back = &ui::image(s, &o, name + "Back", {0.5f, kTopBand}, {}, {516, 104}, kPlate,
                        ImageShape::RoundedRect, kHintOrder);
    p.back->blocksPointer = false;
    p.text = &ui::label(s, &o, name == "HintPlate" ? "HintText" : name + "Text", "",
                        {0.5f, kTopBand}, {}, {500, 96}, 33, kHintYellow, kHintOrder + 1);
    return p;
}

// Watches the level for a thing the player meets for the first time.
struct HintWatch : Component {
    HintPlate* plate = nullptr;
    std::array<bool, 5> seen{};
    bool demo = false;
    int showing = -1;  // the hint on the plate, not yet stored as seen
    float shownFor = 0;
    float lookIn = 0;                          // real seconds to the next look round the level
    static constexpr float kSeenAfter = 1.5f;  // real seconds
    static constexpr float kLookEvery = 0.1f;

    void onCreate() override {
        for (Hint h : kWatched) seen[size_t(h)] = storedInt(engine(), hintKey(h), 0) == 1;
        // The demo teaches steering and the kick alone; its enemy neither roams nor shoots.
        demo = storedInt(engine(), keys::Level, 0) < 1;
    }
    void onFrame() override {
        GameManager* gm = gameManagerOf(scene());
        if (!gm || !plate) return;
        if (showing >= 0) {
            // A hint counts as seen once it has been up a while; one cut short by the end of
            // the level (a bullet that kills at once) comes back on the next attempt.
            shownFor += time().unscaledFrameTime();
            if (shownFor >= kSeenAfter) {
                storeInt(engine(), hintKey(Hint(showing)), 1);
                showing = -1;
            } else if (gm->hasGameFinished || !plate->showing()) {
                seen[size_t(showing)] = false;
                showing = -1;
            }
        }
        if (gm->hasGameFinished) {
            if (plate->showing()) plate->hide();
            return;
        }
        if (demo || plate->showing() ||
            std::all_of(kWatched.begin(), kWatched.end(), [&](Hint h) { return seen[size_t(h)]; }))
            return;
        // A look walks the whole scene (bullets, bombs, plates): a few times a second is soon
        // enough for a hint.
        lookIn -= time().unscaledFrameTime();
        if (lookIn > 0) return;
        lookIn = kLookEvery;
        for (HintPlate* other : scene().findComponents<HintPlate>())
            if (other != plate && other->showing()) return;
        for (Hint h : kWatched) {
            if (seen[size_t(h)] || !met(h, *gm)) continue;
            seen[size_t(h)] = true;
            showing = int(h);
            shownFor = 0;
            plate->show(hintText(h), 3.f);
            return;
        }
    }

  private:
    bool met(Hint h, GameManager& gm) {
        SceneObject* hero = gm.Player;
        if (!hero) return false;
        const Vec3 at = hero->position();
        switch (h) {
            case Hint::Cone:
                for (SceneObject* e : gm.allEnemies()) {
                    auto* em = e ? e->getComponent<EnemyManager>() : nullptr;
                    if (!em || em->isDead || !e->activeInHierarchy()) continue;
                    bool cone = em->viewObject && em->viewObject->activeInHierarchy();
                    bool alert = em->PlayerFoundMark && em->PlayerFoundMark->activeInHierarchy();
                    if ((cone || alert) && onScreen(scene(), e->position())) return true;
                }
                return false;
            case Hint::Bullet:
                for (Bullet* b : scene().findComponents<Bullet>())
                    if (b->live() && onScreen(scene(), b->object().position())) return true;
                return false;
            case Hint::Bomb:
                for (bomb* b : scene().findComponents<bomb>())
                    if (b->live() &&
                        (b->countingDown() || distance(b->object().position(), at) < 3.2f))
                        return true;
                return false;
            case Hint::Parkour:
                if (!gm.ParkourHolder) return false;
                for (SceneObject* p : gm.ParkourHolder->children()) {
                    if (!p->activeInHierarchy()) continue;
                    Vec3 d = p->position() - at;
                    d.y = 0;
                    float dist = length(d);
                    if (dist < 4.5f && dist > 0.01f && dot(d / dist, hero->forward()) > 0.3f)
                        return true;
                }
                return false;
            case Hint::Steer:
                return false;
        }
        return false;
    }
};

// The demo's hint object: shows the steering hint the first time the demo is played.
struct DemoHintShow : Component {
    HintPlate* plate = nullptr;
    void onActivate() override {
        if (!plate) return;
        if (storedInt(engine(), hintKey(Hint::Steer), 0) == 1) {
            plate->hide();
            return;
        }
        storeInt(engine(), hintKey(Hint::Steer), 1);
        plate->show(hintText(Hint::Steer), 6.f);
    }
};

}  // namespace

const char* hintText(Hint h) {
    switch (h) {
        case Hint::Steer:
            return "Hold and drag to run\nRun into the enemy to kick it!";
        case Hint::Cone:
            return "Keep out of the yellow cones\n\"!\" = it has seen you";
        case Hint::Bullet:
            return "Bullets kill\nDodge them!";
        case Hint::Bomb:
            return "Bump a bomb and it blows up\nRun clear!";
        case Hint::Parkour:
            return "Run through the bars\nto flip and slide";
    }
    return "";
}

const char* hintKey(Hint h) {
    switch (h) {
        case Hint::Steer:
            return keys::HintSteer;
        case Hint::Cone:
            return keys::HintCone;
        case Hint::Bullet:
            return keys::HintBullet;
        case Hint::Bomb:
            return keys::HintBomb;
        case Hint::Parkour:
            return keys::HintParkour;
    }
    return "";
}

void addHints(Scene& s, GameManager&, SceneObject& uiRoot) {
    s.build([&] {
        auto& watch = uiRoot.addComponent<HintWatch>();
        watch.plate = &plate(s, &uiRoot, "HintPlate");
    });
}

void addDemoHint(Scene& s, SceneObject& demoHint) {
    s.build([&] {
        auto& show = demoHint.addComponent<DemoHintShow>();
        show.plate = &plate(s, &demoHint, "DemoHintPlate");
    });
}

}  // namespace kr
