/*
 * Drives widgets through the engine's pointer and checks which press and release pairs run a click
 * handler. A test queues pointer events, steps the engine a frame and then reads the counter its
 * handler raises. Click positions come from screenRectOf, the engine's own layout, with y growing
 * downwards. Other tests cover scaling, draw order, lookup by name, and widgets that are hidden,
 * destroyed or carried into another scene.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/ui/ui_test_support.h"

using namespace kr;
using kr::uitest::UiFixture;

TEST_F(UiFixture, PressAndReleaseAtTheDrawnCentreCallsTheHandlerOnce) {
    int clicks = 0;
    auto& b = button("Play", &clicks);
    b.anchor = {0.5f, 0.8f};
    b.offset = {20, -10};
    Vec2 c = centreOf(b);
    // The anchor picks a point on a 540 x 960 screen, 0.5 * 540 = 270 and 0.8 * 960 = 768; the
    // offset then moves the centre to 290, 758.
    EXPECT_FLOAT_EQ(c.x, 270 + 20);
    EXPECT_FLOAT_EQ(c.y, 768 - 10);

    engine.pointer.press(c);
    frame();
    EXPECT_EQ(clicks, 0) << "a press alone is not a click";
    EXPECT_TRUE(b.held());
    engine.pointer.release(c);
    frame();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b.held());
    // An idle frame after the release must not repeat the click.
    frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, PressesThatMustNotClick) {
    struct Case {
        const char* what;
        void (*prepare)(UIButton&, SceneObject& panel);
        // Added to the press point to get the release point. The button is 200 x 80, so it reaches
        // 100 sideways and 40 up and down from its centre; {0, 60} and {150, 0} both end outside.
        Vec2 releaseShift;
    };
    const Case cases[] = {
        {"disabled button", [](UIButton& b, SceneObject&) { b.setInteractable(false); }, {}},
        {"panel inactive", [](UIButton&, SceneObject& p) { p.setActive(false); }, {}},
        {"button's object inactive",
         [](UIButton& b, SceneObject&) { b.object().setActive(false); },
         {}},
        {"component disabled", [](UIButton& b, SceneObject&) { b.setEnabled(false); }, {}},
        {"released outside", [](UIButton&, SceneObject&) {}, {0, 60}},
        {"released on the far side", [](UIButton&, SceneObject&) {}, {150, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int clicks = 0;
        auto& panel = scene().createObject("Panel");
        auto& b = button("Button", &clicks, &panel);
        c.prepare(b, panel);
        Vec2 at = centreOf(b);
        click(at, at + c.releaseShift);
        EXPECT_EQ(clicks, 0);
        // The next case puts its button in the same spot, so this one has to be gone before that
        // click.
        panel.destroy();
        frame();
    }
}

TEST_F(UiFixture, ReleaseOnTheButtonAfterAPressBesideItDoesNotClick) {
    int clicks = 0;
    auto& b = button("Button", &clicks);
    // The press lands 200 below the centre, 160 past the bottom edge, so the button never took
    // hold of it and the release alone must count for nothing.
    click(centreOf(b) + Vec2{0, 200}, centreOf(b));
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiFixture, ADragThatStaysInsideTheButtonStillClicks) {
    int clicks = 0;
    auto& b = button("Button", &clicks);
    Vec2 c = centreOf(b);
    engine.pointer.press(c);
    frame();
    engine.pointer.moveTo(c + Vec2{300, 0});  // out and back in
    frame();
    // Within the half size of 100 x 40, so the pointer is over the button again; having left it in
    // between does not cancel the press.
    engine.pointer.moveTo(c + Vec2{50, 10});
    frame();
    engine.pointer.release(c + Vec2{50, 10});
    frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, DisabledWhileHeldDoesNotClickOnRelease) {
    int clicks = 0;
    auto& b = button("Button", &clicks);
    engine.pointer.press(centreOf(b));
    frame();
    // Comes after the press frame, so the button is already held. Checking the flag at press time
    // alone would let this click through.
    b.setInteractable(false);
    engine.pointer.release(centreOf(b));
    frame();
    EXPECT_EQ(clicks, 0);
}

TEST_F(UiFixture, PressAndReleaseQueuedInOneFrameClick) {
    int clicks = 0;
    auto& b = button("Button", &clicks);
    engine.pointer.press(centreOf(b));
    // Both events are queued before the single step. Code that only compared the pointer's state
    // from one frame to the next would miss such a quick tap.
    engine.pointer.release(centreOf(b));
    frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiFixture, TheTopmostOfOverlappingWidgetsTakesThePress) {
    int low = 0, high = 0, late = 0;
    auto& a = button("Low", &low);
    a.order = 1;
    auto& b = button("High", &high);
    b.order = 5;
    b.offset = {40, 0};  // overlaps a
    // Measured from a's centre, a covers -100 to 100 and b covers -60 to 140. So +30 hits both and
    // -90 hits a alone.
    click(centreOf(a) + Vec2{30, 0});
    EXPECT_EQ(high, 1);
    EXPECT_EQ(low, 0);
    click(centreOf(a) - Vec2{90, 0});  // only a is there
    EXPECT_EQ(low, 1);

    // Same order: the later one is on top.
    auto& c = button("Late", &late);
    c.order = 5;
    // c lies exactly over a, and its centre is inside b too, so all three compete here. b and c
    // tie at order 5.
    click(centreOf(c));
    EXPECT_EQ(late, 1);
    EXPECT_EQ(high, 1);
}

TEST_F(UiFixture, AnImageAbovePassesPressesOnlyToItsOwnButton) {
    int behind = 0, own = 0;
    auto& back = button("Behind", &behind);
    auto& panel = scene().createObject("Dialog");
    auto& bg = panel.addComponent<UIImage>();
    // As large as the whole 540 x 960 screen, so no point of the button behind is left uncovered.
    bg.size = {540, 960};
    bg.order = 10;
    click(centreOf(back));
    EXPECT_EQ(behind, 0) << "a dialog's background shields what is under it";

    auto& close = button("Close", &own, &panel);
    close.order = 11;
    close.offset = {0, 300};
    // The icon's object is a child of the button's object. That is why a press on the icon, though
    // it is on top, still reaches the button, while bg has no button above it and just stops the
    // press.
    auto& iconObj = scene().createObject("Icon", &close.object());
    auto& icon = iconObj.addComponent<UIImage>();
    icon.shape = ImageShape::Cross;
    icon.size = {60, 60};
    icon.offset = close.offset;
    icon.order = 12;
    click(centreOf(icon));
    EXPECT_EQ(own, 1);

    bg.blocksPointer = false;
    // The close button is centred 300 lower and reaches only 40 up, so it is not in the way of
    // this click.
    click(centreOf(back));
    EXPECT_EQ(behind, 1);
}

TEST_F(UiFixture, LayoutScalesToTheScreenAndClicksFollow) {
    int clicks = 0;
    auto& b = button("Button", &clicks);
    b.anchor = {1.f, 0.f};  // top right corner
    b.offset = {-100, 40};
    b.size = {200, 80};

    struct Case {
        Vec2 screen;
        UiRect expected;
    };
    // The expected rects follow a scale of min(width / 540, height / 960). For 270 x 960 that is
    // 0.5: the centre is at 270 - 50 = 220 and 40 * 0.5 = 20, the half size is 50 x 20, giving 170
    // to 270 and 0 to 40.
    const Case cases[] = {
        {{540, 960}, {{340, 0}, {540, 80}}},
        {{1080, 1920}, {{680, 0}, {1080, 160}}},  // twice the reference
        {{1080, 960}, {{880, 0}, {1080, 80}}},    // wider: scale 1, anchored to the real edge
        {{270, 960}, {{170, 0}, {270, 40}}},      // narrower: half size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y);
        // Applies at once: the rect is asked for before another frame has run.
        engine.screenSize = c.screen;
        UiRect r = screenRectOf(engine, b);
        EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-3f);
        EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-3f);
        EXPECT_NEAR(r.max.x, c.expected.max.x, 1e-3f);
        EXPECT_NEAR(r.max.y, c.expected.max.y, 1e-3f);
        // The counter runs on through the cases, so each one compares with its own starting value.
        int before = clicks;
        click(r.center());
        EXPECT_EQ(clicks, before + 1);
        click(r.min - Vec2{5, -5});  // just left of the rect
        EXPECT_EQ(clicks, before + 1);
    }
}

TEST_F(UiFixture, LabelsAndButtonsAreFoundByObjectNameAndKeepTheirText) {
    auto& o = scene().createObject("LevelText");
    auto& l = o.addComponent<UILabel>();
    l.setText("LEVEL 1");
    l.setColor(hexToColor("FF8800"));
    auto& hidden = scene().createObject("Hidden");
    hidden.addComponent<UIButton>().text = "GO";
    hidden.setActive(false);

    UILabel* found = findWidget<UILabel>(engine, "LevelText");
    ASSERT_EQ(found, &l);
    found->setText("LEVEL 2");
    EXPECT_EQ(l.text, "LEVEL 2");
    // 88 in hex is 136, and a colour string without alpha comes out opaque.
    EXPECT_EQ(l.color, Color(1.f, 136.f / 255.f, 0.f, 1.f));
    ASSERT_NE(findWidget<UIButton>(engine, "Hidden"), nullptr) << "inactive panels are found too";
    EXPECT_EQ(findWidget<UIButton>(engine, "Hidden")->text, "GO");
    // The object exists but carries a button, so asking for a label gives null, just as an unknown
    // name does.
    EXPECT_EQ(findWidget<UILabel>(engine, "Hidden"), nullptr);
    EXPECT_EQ(findWidget<UILabel>(engine, "Nothing"), nullptr);
}

namespace {
// Reads the pointer in onFrame, as steering does.
struct PointerReader : Component {
    // Totals over the frames: a press hidden by the UI would leave 0, one seen in two frames would
    // give 2.
    int pressesSeen = 0, releasesSeen = 0;
    void onFrame() override {
        pressesSeen += engine().pointer.pressed();
        releasesSeen += engine().pointer.released();
    }
};
}  // namespace

TEST_F(UiFixture, GameCodeStillSeesThePointerInTheFrameOfAClick) {
    int clicks = 0;
    auto& b = button("Button", &clicks);
    auto& reader = scene().createObject("Hero").addComponent<PointerReader>();
    frame();
    click(centreOf(b));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(reader.pressesSeen, 1);
    EXPECT_EQ(reader.releasesSeen, 1);
}

TEST_F(UiFixture, DrawListFollowsOrderAndSkipsHiddenWidgets) {
    int n = 0;
    auto& a = button("A", &n);
    a.order = 3;
    auto& b = button("B", &n);
    b.order = -1;
    auto& c = scene().createObject("C").addComponent<UILabel>();
    auto& d = button("D", &n);
    d.object().setActive(false);
    auto list = UiSystem::drawList(engine);
    // Lowest order first. C keeps the default order, which sorts between -1 and 3.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], &b);
    EXPECT_EQ(list[1], &c);
    EXPECT_EQ(list[2], &a);
    d.object().setActive(true);
    c.object().destroy();
    frame();
    list = UiSystem::drawList(engine);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], &d) << "reactivated widgets come back; destroyed ones are gone";
    EXPECT_EQ(list[2], &a);
}

TEST_F(UiFixture, AHandlerMayHideOrDestroyItsOwnPanel) {
    auto& panel = scene().createObject("Panel");
    auto& b = panel.addComponent<UIButton>();
    // Destroys the object that owns the button while that button's click is still being handled.
    b.onClick = [&panel] { panel.destroy(); };
    auto& hideObj = scene().createObject("Hide");
    auto& hide = hideObj.addComponent<UIButton>();
    hide.offset = {0, 200};
    hide.onClick = [&hideObj] { hideObj.setActive(false); };
    click(centreOf(hide));
    EXPECT_FALSE(hideObj.activeSelf());
    click(centreOf(b));
    EXPECT_EQ(findWidget<UIButton>(engine, "Panel"), nullptr);
}

TEST_F(UiFixture, AButtonKeptAcrossLoadsStillClicks) {
    int kept = 0, fresh = 0;
    auto& k = button("Kept", &kept);
    // Near the top, away from the fresh button that is later made at the default anchor.
    k.anchor = {0.5f, 0.1f};
    engine.keepAcrossLoads(k.object());
    engine.loadScene(1);
    frame();  // the move and the load happen at the end of this frame
    ASSERT_EQ(engine.activeSceneIndex(), 1);
    // k is the same reference as before the load, so the object must have been moved, not rebuilt.
    click(centreOf(k));
    EXPECT_EQ(kept, 1);
    auto& f = button("Fresh", &fresh);
    click(centreOf(f));
    EXPECT_EQ(fresh, 1);
    // One kept and one fresh: nothing was lost or doubled by the load.
    EXPECT_EQ(UiSystem::drawList(engine).size(), 2u);
}
