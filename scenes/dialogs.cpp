/*
 * Builds the level's dialogs, menu buttons, reward buttons and bonus celebration, and hands them
 * to GameManager, PlayerManager and the returned LevelDialogs. Most dialogs start inactive;
 * presses go through small handlers to GameManager or to a script on the same dialog, which do the
 * actual work. The ad overlay works differently: its view reads the ad service every frame and
 * shows or hides its children to match. A widget nested under another repeats the full anchor and
 * offset, since nesting passes on visibility but not placement.
 */
#include "scenes/dialogs.h"

#include <string>

#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "frontend/RateStarsScript.h"
#include "frontend/Vibrate.h"
#include "frontend/Volume.h"
#include "level/GameManager.h"
#include "monetization/DisableButton.h"
#include "player/PlayerManager.h"
#include "scenes/field_view.h"
#include "scenes/reward_look.h"

namespace kr {

namespace {

// Draw orders: later layers take presses first.
constexpr int kMenuOrder = 60;
// The gaps leave room for stacked parts: switches and stars reach 204, still below the consent
// screen at 250. The popup at 400 shows above both, and ads cover everything else.
constexpr int kDialogOrder = 200;
constexpr int kConsentOrder = 250;
constexpr int kBannerOrder = 900;
constexpr int kAdOrder = 1000;

const Color kDim{0, 0, 0, 0.6f};
const Color kPanel{0.13f, 0.14f, 0.2f, 1.f};
const Color kPanelEdge{0.4f, 0.43f, 0.55f, 1.f};
const Color kAccent{0.2f, 0.6f, 1.f, 1.f};
const Color kGood{0.2f, 0.75f, 0.35f, 1.f};
const Color kOff{0.85f, 0.2f, 0.2f, 1.f};
const Color kGold{1.f, 0.8f, 0.1f, 1.f};
const Color kGrey{0.45f, 0.45f, 0.5f, 1.f};
const Color kGreyDark{0.3f, 0.31f, 0.36f, 1.f};
const Vec2 kCentre{0.5f, 0.5f};
const Vec2 kFull{540, 960};

// Draws the full-screen ad and the banner of a service whose ads the game draws; the close
// button closes the ad.
struct AdOverlayView : Component {
    // onFrame uses these pointers without null checks, so addAdOverlay has to fill them all before
    // the first frame.
    SceneObject* fullScreen = nullptr;
    UILabel* title = nullptr;
    UILabel* info = nullptr;
    UILabel* hint = nullptr;
    SceneObject* closeButton = nullptr;
    SceneObject* banner = nullptr;

    AdService* ads() const { return engine().services.ads; }
    static void show(SceneObject* o, bool on) {
        // Called every frame, so the object is touched only when its state really changes.
        if (o->activeSelf() != on) o->setActive(on);
    }
    // Works purely from the service's current state and keeps none of its own, so an ad opened or
    // closed elsewhere is picked up on the next frame. It must sit on an object that stays active,
    // which is why it switches children and not its own object. Without a service both parts are
    // hidden.
    void onFrame() override {
        AdService* sim = ads();
        bool full = sim && sim->overlay().kind != AdOverlayKind::None;
        show(fullScreen, full);
        if (full) {
            const AdOverlay& ad = sim->overlay();
            bool rewarded = ad.kind == AdOverlayKind::Rewarded;
            title->setText(rewarded ? "Rewarded video" : "Advertisement");
            if (rewarded && !ad.rewardGranted) {
                // Adding 0.999 before the cut rounds up: with a reward after 5 s and 2.3 s
                // watched, 2.7 becomes 3.699 and shows 3. Once the time has run past the mark, the
                // text stays at 0 until rewardGranted is set.
                int left = int(ad.rewardAfter - ad.watched + 0.999f);
                info->setText("Reward in " + std::to_string(left < 0 ? 0 : left) + " s");
                hint->setText(ad.canClose ? "Closing now gives no reward" : "");
            } else {
                // Ads without a reward land here from their first frame, as do rewarded ones after
                // the grant.
                info->setText(rewarded ? "Reward granted" : "Thanks for watching");
                hint->setText("");
            }
            show(closeButton, ad.canClose);
        }
        // The banner does not depend on the full-screen ad; it needs both to be asked for and to
        // have loaded, so no empty strip appears.
        show(banner, sim && sim->banner().shown && sim->banner().loaded);
    }
};

// A dialog's back: a square-cornered panel with a light edge (the rounded shape rounds a
// large panel into a blob).
void addPanel(Scene& s, SceneObject& parent, const std::string& name, Vec2 size, int order) {
    // Six units more in each direction leave a rim of 3 on every side of the panel.
    ui::image(s, &parent, name + "Edge", kCentre, {}, size + Vec2{6, 6}, kPanelEdge,
              ImageShape::Rect, order);
    ui::image(s, &parent, name, kCentre, {}, size, kPanel, ImageShape::Rect, order);
}

// T is the settings script behind the switch; it must offer DisableObject and Switch(). The button
// itself always reads ON in green, and the off look is a set of widgets laid over it, so the
// script only has to show or hide one object.
template <class T>
SceneObject& addSwitch(Scene& s, SceneObject& panel, const std::string& name,
                       const std::string& text, float y) {
    auto& b = ui::button(s, &panel, name, text + ": ON", kCentre, {0, y}, {360, 80}, kGood,
                         kDialogOrder + 2, nullptr);
    auto& sw = b.object().addComponent<T>();
    // The off mark covers the switch with its off look; it starts shown, since a stored value
    // other than 1 counts as off and leaves it so.
    sw.DisableObject = &ui::node(s, &b.object(), name + "Off");
    // The cross leads the text, so the longest caption ("Vibration: OFF") keeps clear of it.
    ui::image(s, sw.DisableObject, name + "OffCover", kCentre, {0, y}, {360, 80}, kGreyDark,
              ImageShape::RoundedRect, kDialogOrder + 3);
    ui::label(s, sw.DisableObject, name + "OffText", text + ": OFF", kCentre, {22, y}, {290, 60},
              30, Color::white(), kDialogOrder + 4);
    ui::image(s, sw.DisableObject, name + "OffCross", kCentre, {-148, y}, {36, 36}, kOff,
              ImageShape::Cross, kDialogOrder + 4);
    // Set only now because the script is added to the button's own object, after the button
    // exists. Both share that object, so the captured reference lasts as long as the button.
    b.onClick = [&sw] { sw.Switch(); };
    return b.object();
}

void addSettings(Scene& s, GameManager& gm, SceneObject* root, LevelDialogs& d) {
    SceneObject& panel = ui::node(s, root, "SettingsPanel", false);
    // The dim fills the 540x960 frame one order below the panel, with the controls one above it.
    ui::image(s, &panel, "SettingsDim", kCentre, {}, kFull, kDim, ImageShape::Rect, kDialogOrder);
    addPanel(s, panel, "SettingsBack", {440, 460}, kDialogOrder + 1);
    ui::label(s, &panel, "SettingsTitle", "Settings", kCentre, {0, -170}, {400, 60}, 40,
              Color::white(), kDialogOrder + 2);
    d.soundSwitch = &addSwitch<Volume>(s, panel, "SoundSwitch", "Sound", -60);
    d.vibrationSwitch = &addSwitch<Vibrate>(s, panel, "VibrationSwitch", "Vibration", 40);
    ui::button(s, &panel, "CloseSettings", "Close", kCentre, {0, 160}, {240, 70}, kAccent,
               kDialogOrder + 2, [&gm] { gm.CloseSettings(); });
    d.settingsPanel = &panel;
    // GameManager gets the same object that is returned in d, so opening and closing the settings
    // comes down to this panel's active state.
    gm.SettingsUIObject = &panel;
}

void addConsent(Scene& s, GameManager& gm, SceneObject* root, LevelDialogs& d) {
    SceneObject& screen = ui::node(s, root, "GDPRScreen", false);
    // Opaque and far larger than the reference frame, so that nothing of the level shows at the
    // sides on screens of other proportions.
    ui::image(s, &screen, "GDPRBack", kCentre, {}, {2000, 2000}, {0.08f, 0.09f, 0.13f, 1},
              ImageShape::Rect, kConsentOrder);
    ui::label(s, &screen, "GDPRTitle", "Your privacy", kCentre, {0, -220}, {480, 60}, 42,
              Color::white(), kConsentOrder + 1);
    ui::label(s, &screen, "GDPRText1", "We use data to show ads", kCentre, {0, -120}, {500, 40}, 26,
              Color::white(), kConsentOrder + 1);
    ui::label(s, &screen, "GDPRText2", "and to improve the game.", kCentre, {0, -80}, {500, 40}, 26,
              Color::white(), kConsentOrder + 1);
    ui::button(s, &screen, "PrivacyPolicy", "Privacy Policy", kCentre, {0, 20}, {320, 70},
               {0.15f, 0.3f, 0.55f, 1}, kConsentOrder + 1, [&gm] { gm.OpenPrivacyPolicy(); });
    // Accept is the only way on from this screen; there is no close button, and the other button
    // just opens the policy.
    ui::button(s, &screen, "AcceptGDPR", "Accept", kCentre, {0, 140}, {320, 90}, kGood,
               kConsentOrder + 1, [&gm] { gm.AcceptGDPRSettings(); });
    d.consentScreen = &screen;
    gm.GDPRUIObject = &screen;
}

void addRateUs(Scene& s, GameManager& gm, SceneObject* root, LevelDialogs& d) {
    SceneObject& dialog = ui::node(s, root, "RateUsDialog", false);
    // The script sits on the dialog itself, so the star and confirm handlers that hold a reference
    // to it live no longer than it does.
    auto& stars = dialog.addComponent<RateStarsScript>();
    ui::image(s, &dialog, "RateUsDim", kCentre, {}, kFull, kDim, ImageShape::Rect, kDialogOrder);
    // The stars sit below the band where the message popup appears, so "Choose a star value"
    // does not hide them.
    addPanel(s, dialog, "RateUsBack", {480, 460}, kDialogOrder + 1);
    ui::label(s, &dialog, "RateUsTitle", "Enjoying the game?", kCentre, {0, -170}, {440, 60}, 36,
              Color::white(), kDialogOrder + 2);
    for (int i = 1; i <= 5; ++i) {
        // Stars are spaced 84 apart around the third: star 1 is at x = -168, star 3 at 0 and star
        // 5 at 168. With buttons 76 wide this leaves a gap of 8.
        Vec2 at{float(i - 3) * 84.f, 10};
        std::string n = std::to_string(i);
        auto& b =
            ui::button(s, &dialog, "Star" + n, "", kCentre, at, {76, 76}, {0.2f, 0.22f, 0.3f, 1},
                       kDialogOrder + 2, [&stars, i] { stars.ClickedStar(i); });
        // The grey star stays in place under the gold one, so lighting a star means activating one
        // object and nothing has to be recoloured.
        ui::image(s, &b.object(), "StarUnlit" + n, kCentre, at, {64, 64}, kGrey, ImageShape::Star,
                  kDialogOrder + 3);
        auto& lit = ui::image(s, &b.object(), "StarLit" + n, kCentre, at, {64, 64}, kGold,
                              ImageShape::Star, kDialogOrder + 4);
        lit.object().setActive(false);
        // Pushed in order, so Stars[0] belongs to star 1, while ClickedStar receives the number
        // counted from 1.
        stars.Stars.push_back(&lit.object());
    }
    ui::button(s, &dialog, "RateConfirm", "Rate", kCentre, {0, 100}, {260, 80}, kGood,
               kDialogOrder + 2, [&stars] { stars.ConfirmRating(); });
    ui::button(s, &dialog, "RateClose", "Later", kCentre, {0, 180}, {200, 60}, kGrey,
               kDialogOrder + 2, [&gm] { gm.CloseRateUs(); });
    d.rateUsDialog = &dialog;
    gm.RateUsUIObject = &dialog;
}

// Small, under the corner plates of the HUD, and see-through while a figure stands behind.
void addMenuButtons(Scene& s, GameManager& gm, SceneObject* menu, LevelDialogs& d) {
    // The offset places the button's centre: 66 from the left edge with a width of 120 leaves a
    // margin of 6. The shop button mirrors this on the right.
    auto& settings = ui::button(s, menu, "SettingsButton", "Settings", {0, 0}, {66, 122}, {120, 48},
                                {0.25f, 0.27f, 0.35f, 1}, kMenuOrder, [&gm] { gm.OpenSettings(); });
    settings.fontSize = 24;
    d.settingsButton = &settings.object();
    auto& shop = ui::button(s, menu, "ShopButton", "Skins", {1, 0}, {-66, 122}, {120, 48},
                            {0.55f, 0.3f, 0.8f, 1}, kMenuOrder, [&gm] { gm.CustomizeSceneOpen(); });
    shop.fontSize = 24;
    d.shopButton = &shop.object();
    // Shown once the balance buys a skin; GameManager decides at scene load.
    d.costumeMark = &ui::node(s, &shop.object(), "CostumeMark", false);
    // Placed from the screen's corner and not from the shop button, so moving that button means
    // moving the dot and the "!" as well. They now overlap its upper right corner.
    auto& dot = ui::image(s, d.costumeMark, "CostumeMarkDot", {1, 0}, {-14, 102}, {28, 28}, kOff,
                          ImageShape::Circle, kMenuOrder + 1);
    auto& bang = ui::label(s, d.costumeMark, "CostumeMarkText", "!", {1, 0}, {-14, 102}, {28, 28},
                           22, Color::white(), kMenuOrder + 2);
    gm.CostumeExcelemationIndicator = d.costumeMark;
    // The mark's dot and text are grouped with the shop button so they turn see-through together
    // with it. With neither a main menu nor a UI root there is no object to attach this to, and it
    // is skipped.
    if (menu) addSeeThroughHud(s, gm, *menu, {{&settings}, {&shop, &dot, &bang}});
}

SceneObject& addRewardButton(Scene& s, GameManager& gm, SceneObject* screen,
                             const std::string& name) {
    auto& b =
        ui::button(s, screen, name, "Watch video", kCentre, {0, -30}, {320, 90},
                   {0.6f, 0.25f, 0.85f, 1}, kMenuOrder + 5, [&gm] { gm.PlayRewardedVideo(); });
    auto& paid = b.object().addComponent<DisableButton>();
    paid.color = kGrey;
    // The win and lose buttons both register here, so GameManager can switch off every reward
    // button through one list.
    gm.DisableVideoPlayForRewardButtons.push_back(&paid);
    return b.object();
}

// The bonus celebration above the hero: a burst and five coins shown one by one, each flying
// to the coin counter.
void addCelebration(Scene& s, SceneObject& hero, LevelDialogs& d) {
    // The hero may lack a PlayerManager; the objects are then still built and returned in d, but
    // nothing on the hero refers to them.
    auto* pm = hero.getComponent<PlayerManager>();
    SceneObject& burst = s.createObject("BonusCelebration", &hero);
    burst.setLocalPosition({0, 2.2f, 0});
    burst.setActive(false);
    auto& fx = burst.addComponent<ParticleSystem>();
    fx.startColor = kGold;
    fx.burstCount = 40;
    fx.startSpeed = 3.5f;
    fx.startSize = 0.15f;
    fx.gravity = 0.4f;
    // The object is kept after its burst, since PlayerManager and LevelDialogs go on referring to
    // it.
    fx.destroyWhenDone = false;
    d.celebration = &burst;
    for (int i = 0; i < 5; ++i) {
        SceneObject& coin = s.createObject("BonusCoin" + std::to_string(i), &hero);
        float x = float(i - 2) * 0.45f;
        // A shallow arch: the middle coin is at height 2.6, and the outer ones at x = -0.9 and 0.9
        // drop by 0.081 to about 2.52.
        coin.setLocalPosition({x, 2.6f - 0.1f * x * x, 0});
        coin.setActive(false);
        addFlyingCoin(s, coin, i);
        d.bonusCoins.push_back(&coin);
        if (pm) pm->BonusCoinsBundle.push_back(coin.ref());
    }
    if (pm) pm->BonusCoinsBundleCelebrateObject = burst.ref();
}

}  // namespace

// Everything is made inside one build, so the references are wired before the new components
// start. The handlers keep a reference to gm, which therefore must outlive these dialogs. Missing
// win screen, lose screen or hero simply leave out their parts.
LevelDialogs addLevelDialogs(Scene& s, GameManager& gm, const LevelDialogsSetup& setup) {
    LevelDialogs d;
    s.build([&] {
        SceneObject* root = setup.uiRoot;
        addMenuButtons(s, gm, setup.mainMenu ? setup.mainMenu : root, d);
        if (setup.winScreen) {
            d.rewardButtons.push_back(&addRewardButton(s, gm, setup.winScreen, "RewardButtonWin"));
            // A child of the win button, so it is hidden together with it; the negative offset
            // puts it above the button.
            gm.BonusCoinsCountShowText =
                &ui::label(s, d.rewardButtons.back(), "BonusCoinsText", "", kCentre, {0, -95},
                           {300, 50}, 36, kGold, kMenuOrder + 6);
        }
        if (setup.loseScreen)
            d.rewardButtons.push_back(
                &addRewardButton(s, gm, setup.loseScreen, "RewardButtonLose"));
        // front() is the win button only if a win screen was given. With just a lose screen its
        // button comes first, so the second test keeps it from being tied to the bonus label.
        for (SceneObject* b : d.rewardButtons)
            addCollectedLook(s, gm, *b->getComponent<UIButton>(),
                             b == d.rewardButtons.front() && setup.winScreen
                                 ? gm.BonusCoinsCountShowText
                                 : nullptr);
        addSettings(s, gm, root, d);
        addRateUs(s, gm, root, d);
        addConsent(s, gm, root, d);
        d.notification = &addNotification(s, root);
        gm.Notification = d.notification;
        if (setup.hero) {
            addCelebration(s, *setup.hero, d);
            // The model must already be the hero's first child when the dialogs are added, because
            // the celebration objects are put under the same hero just before this lookup.
            if (SceneObject* model = setup.hero->child(0)) addCostumeSets(s, *setup.hero, *model);
        }
        addAdOverlay(s);
    });
    return d;
}

// An existing overlay is found among the scene's root objects by name and component, so it has to
// stay a root and keep its name for later calls to find it.
SceneObject& addAdOverlay(Scene& s) {
    // One per scene, whoever asks first.
    for (SceneObject* r : s.roots())
        if (r->name == "AdOverlay" && r->getComponent<AdOverlayView>()) return *r;
    SceneObject& root = s.createObject("AdOverlay");
    s.build([&] {
        auto& view = root.addComponent<AdOverlayView>();
        view.fullScreen = &ui::node(s, &root, "AdFullScreen", false);
        ui::image(s, view.fullScreen, "AdBack", kCentre, {}, {2000, 2000}, {0.02f, 0.02f, 0.03f, 1},
                  ImageShape::Rect, kAdOrder);
        view.title = &ui::label(s, view.fullScreen, "AdTitle", "", kCentre, {0, -80}, {480, 70}, 44,
                                Color::white(), kAdOrder + 1);
        view.info = &ui::label(s, view.fullScreen, "AdInfo", "", kCentre, {0, 10}, {480, 50}, 30,
                               kGold, kAdOrder + 1);
        view.hint = &ui::label(s, view.fullScreen, "AdHint", "", kCentre, {0, 70}, {480, 40}, 24,
                               {0.72f, 0.72f, 0.78f, 1}, kAdOrder + 1);
        view.closeButton = &ui::button(s, view.fullScreen, "AdClose", "X", {1, 0}, {-50, 60},
                                       {70, 70}, kGrey, kAdOrder + 2,
                                       [&view] {
                                           // The service is looked up at the press, as it may be
                                           // absent. Closing changes only the service's state; the
                                           // view hides the ad on its next frame.
                                           if (AdService* sim = view.ads()) sim->closeOverlay();
                                       })
                                .object();
        // Starts hidden, and onFrame shows it as soon as the service allows closing.
        view.closeButton->setActive(false);
        view.banner = &ui::node(s, &root, "AdBanner", false);
        // Anchored at the bottom centre: a strip 90 high with its centre 45 above the edge ends
        // exactly at the edge.
        ui::image(s, view.banner, "AdBannerStrip", {0.5f, 1}, {0, -45}, {540, 90}, {0, 0, 0, 1},
                  ImageShape::Rect, kBannerOrder);
        ui::label(s, view.banner, "AdBannerText", "Ad  -  more games to play", {0.5f, 1}, {0, -45},
                  {520, 60}, 26, Color::white(), kBannerOrder + 1);
    });
    return root;
}

}  // namespace kr
