#include "scenes/shop_scene.h"

#include <string>

#include "common/game_services.h"
#include "core/settings_keys.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "frontend/AutoRotate.h"
#include "frontend/Cards.h"
#include "frontend/CustomizationManager.h"
#include "scenes/dialog_widgets.h"
#include "scenes/dialogs.h"
#include "scenes/figures.h"

namespace kr {

namespace {

constexpr int kCardOrder = 40;
// One swatch colour per skin, so the cards tell the costumes apart.
// Named and coloured after the costume piece each skin puts on the hero's figure.
const Color kSkinColours[8] = {
    {0.97f, 0.97f, 0.95f, 1}, {0.9f, 0.1f, 0.1f, 1}, {0.9f, 0.78f, 0.4f, 1},
    {0.1f, 0.1f, 0.12f, 1},   {1.0f, 0.8f, 0.1f, 1}, {0.6f, 0.05f, 0.05f, 1},
    {0.1f, 0.5f, 0.2f, 1},    {1.0f, 1.0f, 0.6f, 1},
};
const Color kSelected{0.3f, 0.85f, 0.45f, 1};
const char* kSkinNames[8] = {"Classic", "Headband", "Straw Hat", "Ninja",
                             "Crown",   "Horns",    "Cap",       "Halo"};

// A locked card pressed puts its skin on the display figure for a look, with a frame on the
// card and a "Preview" caption, until another card is pressed (buying and wearing go on as
// the cards decide; a card that ends up worn dresses the figure through its costume sets).
struct SkinPreview : Component {
    SceneObject* model = nullptr;
    UILabel* caption = nullptr;
    std::vector<SceneObject*> frames;  // per card, by skin
    int previewing = -1;

    void pressed(Cards& card) {
        if (previewing >= 0 && previewing < int(frames.size()))
            frames[size_t(previewing)]->setActive(false);
        previewing = -1;
        const bool owned = storedInt(engine(), keys::PurchasedCard(card.index), 0) == 1;
        caption->object().setActive(!owned);
        if (owned || card.index < 0 || card.index >= int(frames.size())) return;
        previewing = card.index;
        frames[size_t(card.index)]->setActive(true);
        if (model) setCostume(*model, card.index);
    }
};

// A padlock drawn from a ring (the shackle) over a rounded body.
void addPadlock(Scene& s, SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 at,
                int order) {
    const Color steel{0.85f, 0.86f, 0.9f, 1};
    ui::image(s, parent, name + "Shackle", anchor, at + Vec2{0, -14}, {34, 34}, steel,
              ImageShape::Ring, order);
    ui::image(s, parent, name + "Body", anchor, at + Vec2{0, 6}, {44, 34}, steel,
              ImageShape::RoundedRect, order);
}

// The skin's swatch and name are on every card, so a locked card shows what it sells; the
// locked look dims the swatch under a padlock and shows the price, the owned one says so.
SceneObject& addCard(Scene& s, int k, SkinPreview& preview) {
    int col = k % 4, row = k / 4;
    Vec2 anchor{0.5f, row == 0 ? 0.645f : 0.822f};
    Vec2 at{float(col) * 128.f - 192.f, 0};
    std::string name = "Card" + std::to_string(k);
    auto& button = ui::button(s, nullptr, name, "", anchor, at, {118, 160},
                              {0.22f, 0.24f, 0.33f, 1}, kCardOrder, nullptr);
    SceneObject& card = button.object();
    auto& c = card.addComponent<Cards>();
    c.index = k;
    button.onClick = [&c, &preview] {
        c.ButtonPressed();
        preview.pressed(c);
    };

    c.SelectedObject = &ui::node(s, &card, name + "Selected");
    ui::image(s, c.SelectedObject, name + "Frame", anchor, at, {128, 170}, kSelected,
              ImageShape::RoundedRect, kCardOrder - 1);
    SceneObject& frame = ui::node(s, &card, name + "Preview", false);
    ui::image(s, &frame, name + "PreviewFrame", anchor, at, {128, 170}, {1.f, 0.8f, 0.1f, 1},
              ImageShape::RoundedRect, kCardOrder - 1);
    preview.frames.push_back(&frame);
    ui::label(s, &card, name + "Name", kSkinNames[k], anchor, at + Vec2{0, -60}, {112, 30}, 20,
              Color::white(), kCardOrder + 1);
    ui::image(s, &card, name + "Swatch", anchor, at + Vec2{0, -8}, {70, 70}, kSkinColours[k],
              ImageShape::RoundedRect, kCardOrder + 1);

    c.UnlockedObject = &ui::node(s, &card, name + "Unlocked");
    ui::label(s, c.UnlockedObject, name + "Owned", "Owned", anchor, at + Vec2{0, 52}, {112, 32}, 22,
              {0.6f, 0.9f, 0.65f, 1}, kCardOrder + 1);

    c.LockedObject = &ui::node(s, &card, name + "Locked");
    ui::image(s, c.LockedObject, name + "Veil", anchor, at + Vec2{0, -8}, {70, 70},
              {0.05f, 0.05f, 0.08f, 0.55f}, ImageShape::RoundedRect, kCardOrder + 2);
    addPadlock(s, c.LockedObject, name + "Lock", anchor, at + Vec2{0, -8}, kCardOrder + 3);
    c.TextAmount = &ui::label(s, c.LockedObject, name + "Price", "", anchor, at + Vec2{0, 52},
                              {112, 36}, 26, {1.f, 0.8f, 0.1f, 1}, kCardOrder + 3);
    return card;
}

}  // namespace

void buildShopScene(Scene& s) {
    s.build([&] {
        auto& cam = s.createObject("Main Camera");
        cam.setPosition({0, 12, 48});
        cam.setForward(Vec3{0, 1.5f, 0} - cam.position());
        s.setMainCamera(&cam);
        cam.addComponent<Camera>().backgroundColor = {0.16f, 0.18f, 0.27f, 1};
        auto& tap = cam.addComponent<AudioSource>();
        tap.clip = clips::tap();
        cam.addComponent<AudioListener>();
        auto& shop = cam.addComponent<CustomizationManager>();

        // The display hero: a figure without fighting or steering, turning in its victory pose.
        // Figures stand on their root, so the hero's feet are on the plate.
        auto& hero = s.createObject("ShopHero");
        SceneObject& model = addHeroModel(s, hero);
        addCostumeSets(s, hero, model);
        auto& plate = s.createObject("Turntable");
        plate.setLocalPosition({0, -0.3f, 0});
        plate.setLocalScale({11, 0.6f, 11});
        auto& plateRenderer = plate.addComponent<MeshRenderer>();
        plateRenderer.mesh = Mesh::cylinder();
        plateRenderer.sharedMaterial =
            s.system<MaterialTable>().get("turntable", {0.3f, 0.33f, 0.45f, 1});
        auto& confetti = s.createObject("Confetti");
        confetti.setPosition({0, 19, 0});
        auto& burst = confetti.addComponent<ParticleSystem>();
        burst.startColor = {1.f, 0.45f, 0.7f, 1};
        burst.burstCount = 60;
        burst.startSpeed = 9;
        burst.startSize = 0.5f;
        burst.gravity = 0.6f;
        burst.destroyWhenDone = false;
        auto& spin = hero.addComponent<AutoRotate>();
        spin.speed = 40;
        spin.Cofetti = &confetti;
        shop.Player = &hero;

        ui::label(s, nullptr, "ShopTitle", "Skins", {0.5f, 0}, {0, 60}, {300, 60}, 44,
                  Color::white(), 30);
        shop.totalAmount = &ui::label(s, nullptr, "Balance", "", {1, 0}, {-90, 60}, {160, 56}, 36,
                                      {1.f, 0.8f, 0.1f, 1}, 30);
        ui::button(s, nullptr, "BackButton", "Back", {0, 0}, {80, 60}, {130, 60},
                   {0.25f, 0.27f, 0.35f, 1}, 30, [&shop] { shop.OpenLevel(); });
        auto& preview = cam.addComponent<SkinPreview>();
        preview.model = &model;
        preview.caption = &ui::label(s, nullptr, "PreviewCaption", "Preview", {0.5f, 0}, {0, 120},
                                     {300, 50}, 34, {1.f, 0.8f, 0.1f, 1}, 30);
        preview.caption->object().setActive(false);
        for (int k = 0; k < kSkinCount; ++k) shop.Cards.push_back(&addCard(s, k, preview));
        shop.Notification = &addNotification(s, nullptr);
        addAdOverlay(s);
    });
}

}  // namespace kr
