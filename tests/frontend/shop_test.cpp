/*
 * Opens the skin shop directly, without the set-up scene, and checks buying, wearing and
 * previewing skins. Coins, owned cards and the worn skin live in the store, and each open() builds
 * a new engine that reads them again, so a test prepares the store first. Two views of the hero
 * are kept apart: costumes() lists the active costume objects, while worn() works out the skin
 * from the pieces on the display figure, which a preview may change without touching the store.
 */
#include <gtest/gtest.h>

#include "core/settings_keys.h"
#include "engine/audio/audio_listener.h"
#include "engine/render/figure_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_system.h"
#include "scenes/figures.h"
#include "scenes/game_scenes.h"
#include "services/settings_store.h"
#include "services/system_services.h"
#include "tests/monetization/ad_fakes.h"
#include "tests/services/temp_dir.h"

using namespace kr;
using namespace kr::test;

namespace {

struct Shop : ::testing::Test {
    std::unique_ptr<SettingsStore> store = std::make_unique<MemorySettingsStore>();
    RecordingAnalytics analytics;
    RecordingHaptics haptics;
    // Declared last and so destroyed first, while the store and recorders it was given pointers to
    // still exist.
    std::unique_ptr<Engine> engine;

    // Uses the game's own scene list, so the back button leads to the real level scene. Only
    // settings, analytics and haptics are supplied.
    void open() {
        Services sv;
        sv.settings = store.get();
        sv.analytics = &analytics;
        sv.haptics = &haptics;
        engine = std::make_unique<Engine>(sv);
        registerScenes(*engine);
        engine->openScene(kShopScene);
        frame();
    }
    void frame() { engine->step(1.f / 60.f); }
    void tap(const std::string& name) {
        auto* w = findWidget<UIButton>(*engine, name);
        ASSERT_TRUE(w) << name;
        Vec2 at = screenRectOf(*engine, *w).center();
        engine->pointer.press(at);
        frame();
        engine->pointer.release(at);
        frame();
    }
    SceneObject& obj(const std::string& name) {
        for (auto& o : engine->activeScene().objects())
            if (o->name == name) return *o;
        throw std::runtime_error("no object " + name);
    }
    bool shown(const std::string& name) { return obj(name).activeInHierarchy(); }
    std::string text(const std::string& name) { return findWidget<UILabel>(*engine, name)->text; }
    std::string popup() { return shown("Notification") ? text("NotificationText") : ""; }
    int coins() { return store->getInt(keys::Coins, 0); }
    // The skin the display figure wears, by its pieces; -2 when it matches none.
    int worn() {
        // Compares mesh and joint piece by piece and returns the first skin that fits; materials
        // are not looked at. The sizes are compared first, so the index stays within both lists.
        // No match gives -2 because -1 is itself one of the values tried.
        auto* fig = obj("ShopHero").child(0)->getComponent<FigureRenderer>();
        for (int k = -1; k < kSkinCount; ++k) {
            auto want = costumePieces(k);
            bool same = want.size() == fig->pieces.size();
            for (size_t i = 0; same && i < want.size(); ++i)
                same = want[i].mesh == fig->pieces[i].mesh && want[i].joint == fig->pieces[i].joint;
            if (same) return k;
        }
        return -2;
    }
    // Returns every active costume in ascending order, so comparing with {3} also proves that the
    // other seven are off.
    std::vector<int> costumes() {
        std::vector<int> out;
        for (int k = 0; k < 8; ++k)
            if (obj("Costume" + std::to_string(k)).activeSelf()) out.push_back(k);
        return out;
    }
};

}  // namespace

TEST_F(Shop, FreshInstallOwnsAndWearsSkinZeroOnly) {
    open();
    // The default is 0, so reading 1 shows that opening the shop stored the ownership of card 0.
    EXPECT_EQ(store->getInt(keys::PurchasedCard(0), 0), 1);
    EXPECT_TRUE(shown("Card0Unlocked"));
    EXPECT_FALSE(shown("Card0Locked"));
    EXPECT_TRUE(shown("Card0Selected"));
    for (int k = 1; k < 8; ++k) {
        std::string c = "Card" + std::to_string(k);
        EXPECT_TRUE(shown(c + "Locked")) << c;
        EXPECT_FALSE(shown(c + "Unlocked")) << c;
        EXPECT_FALSE(shown(c + "Selected")) << c;
        EXPECT_EQ(text(c + "Price"), "$250");
        EXPECT_TRUE(shown(c + "Name")) << "a locked card still shows the skin it sells";
    }
    EXPECT_EQ(text("Balance"), "$0");
    EXPECT_EQ(costumes(), std::vector<int>{0});
}

TEST_F(Shop, PriceMustBeExceeded) {
    struct Case {
        int coins;
        bool bought;
        int left;
    };
    // The price is 250 and the balance has to be above it: 250 buys nothing, while 251 buys the
    // card and leaves 1.
    for (Case c :
         {Case{0, false, 0}, Case{249, false, 249}, Case{250, false, 250}, Case{251, true, 1}}) {
        // A new store per case keeps card 5 locked at the start; the recorder is shared by the
        // cases, so it is cleared as well.
        store = std::make_unique<MemorySettingsStore>();
        analytics.clear();
        store->setInt(keys::Coins, c.coins);
        open();
        tap("Card5");
        EXPECT_EQ(coins(), c.left) << c.coins;
        EXPECT_EQ(store->getInt(keys::PurchasedCard(5), 0), c.bought ? 1 : 0) << c.coins;
        // Buying also puts the skin on, so CurrentCar moves to 5 without a second tap.
        EXPECT_EQ(store->getInt(keys::CurrentCar, 0), c.bought ? 5 : 0) << c.coins;
        EXPECT_EQ(popup(), c.bought ? "Costume Purchased" : "Not Enought Money") << c.coins;
        EXPECT_EQ(analytics.named("skin_unlock").size(), c.bought ? 1u : 0u) << c.coins;
    }
}

TEST_F(Shop, BuyingCardThreeDressesTheHeroAndReports) {
    store->setInt(keys::Coins, 300);
    open();
    int confettiBefore = obj("Confetti").activeSelf();
    // Cleared after open(), so only the haptics of the tap on card 3 are counted.
    haptics.clear();
    tap("Card3");
    // 300 - 250 = 50.
    EXPECT_EQ(coins(), 50);
    EXPECT_EQ(text("Balance"), "$50");
    EXPECT_TRUE(shown("Card3Unlocked"));
    EXPECT_FALSE(shown("Card3Locked"));
    EXPECT_TRUE(shown("Card3Selected"));
    EXPECT_FALSE(shown("Card0Selected"));
    EXPECT_EQ(costumes(), std::vector<int>{3});
    EXPECT_TRUE(confettiBefore && shown("Confetti"));
    EXPECT_EQ(popup(), "Costume Purchased");
    EXPECT_EQ(haptics.played().size(), 2u);  // the tap sound's and the card's own
    auto events = analytics.named("skin_unlock");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(itemsOf(events[0].params), (Expected{{"skin_type", "hero"},
                                                   {"skin_name", "common_3"},
                                                   {"skin_rarity", "common"},
                                                   {"unlock_type", "specific_currency"}}));

    // An owned card only changes what is worn.
    tap("Card0");
    // Card 0 is already owned: the tap changes CurrentCar, takes no coins and sends no second
    // skin_unlock.
    EXPECT_EQ(store->getInt(keys::CurrentCar, 0), 0);
    EXPECT_EQ(coins(), 50);
    EXPECT_EQ(popup(), "Costume Selected");
    EXPECT_EQ(costumes(), std::vector<int>{0});
    EXPECT_EQ(analytics.named("skin_unlock").size(), 1u);
}

TEST_F(Shop, ALockedCardPreviewsItsSkinOnTheFigureWithoutBuyingIt) {
    store->setInt(keys::Coins, 100);
    open();
    EXPECT_EQ(worn(), 0);
    tap("Card6");
    EXPECT_EQ(popup(), "Not Enought Money");
    // The figure shows skin 6 while the store still says 0 is worn and 6 is not owned; a preview
    // lives in the scene alone.
    EXPECT_EQ(worn(), 6);
    EXPECT_TRUE(shown("Card6Preview"));
    EXPECT_TRUE(shown("PreviewCaption"));
    EXPECT_EQ(coins(), 100);
    EXPECT_EQ(store->getInt(keys::CurrentCar, 0), 0);
    EXPECT_EQ(store->getInt(keys::PurchasedCard(6), 0), 0);
    tap("Card2");  // the next locked card takes over the preview
    EXPECT_EQ(worn(), 2);
    EXPECT_FALSE(shown("Card6Preview"));
    EXPECT_TRUE(shown("Card2Preview"));
    tap("Card0");  // the owned card puts the worn skin back
    EXPECT_EQ(worn(), 0);
    EXPECT_FALSE(shown("Card2Preview"));
    EXPECT_FALSE(shown("PreviewCaption"));
    EXPECT_EQ(costumes(), std::vector<int>{0});
}

TEST_F(Shop, WornSkinPersistsOnTheSqliteStoreAndBackReturnsToTheLevel) {
    test::TempDir dir;
    store = std::make_unique<SqliteSettingsStore>(dir.path());
    store->setInt(keys::Coins, 600);
    open();
    // 600 - 250 - 250 leaves 100. Card 2 is bought last and so is the one worn, while card 6 stays
    // owned.
    tap("Card6");
    tap("Card2");
    tap("BackButton");
    EXPECT_EQ(engine->activeSceneIndex(), kLevelScene);

    engine.reset();
    store = std::make_unique<SqliteSettingsStore>(dir.path());
    open();
    EXPECT_EQ(store->getInt(keys::CurrentCar, 0), 2);
    EXPECT_EQ(coins(), 100);
    EXPECT_TRUE(shown("Card2Selected"));
    EXPECT_TRUE(shown("Card6Unlocked"));
    EXPECT_EQ(costumes(), std::vector<int>{2});
    // dir is local to the test and goes before the fixture's members, so engine and store are
    // released while the directory still exists.
    engine.reset();
    store.reset();
}

TEST_F(Shop, DamagedWornSkinShowsNoCostumeAndNoSelection) {
    // 12 lies outside the cards 0 to 7, so no costume or selection mark matches it. Card 0 is
    // owned from the start, which lets a tap on it store a valid skin again without any coins.
    store->setInt(keys::CurrentCar, 12);
    open();
    EXPECT_TRUE(costumes().empty());
    for (int k = 0; k < 8; ++k) EXPECT_FALSE(shown("Card" + std::to_string(k) + "Selected"));
    tap("Card0");
    EXPECT_EQ(store->getInt(keys::CurrentCar, 0), 0);
    EXPECT_EQ(costumes(), std::vector<int>{0});
}

TEST_F(Shop, SilentWhileSoundIsOff) {
    // Only a stored 1 turns the listener on; 7 counts as off, as it does in the level. Each open()
    // makes a new listener, so its state comes from the store and not from the round before.
    for (int volume : {0, 7, 1}) {
        store->setInt(keys::Volume, volume);
        open();
        auto* listener = engine->activeScene().mainCamera()->getComponent<AudioListener>();
        EXPECT_EQ(listener->enabled(), volume == 1) << volume;
    }
}
