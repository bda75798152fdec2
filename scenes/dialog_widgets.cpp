/*
 * Creates UI widgets on objects of their own, converts screen and world points into the reference
 * frame, and assembles the message popup and the costume objects from these pieces. Each widget
 * helper makes a node, adds one component, lays it out through place() and returns it for further
 * changes. The popup and the costumes act through activation: switching their object on or off
 * starts the hide timer or dresses the model.
 */
#include "scenes/dialog_widgets.h"

#include "engine/render/camera.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "frontend/CustomizePlayer.h"
#include "scenes/figures.h"

namespace kr {

namespace {

// Hides the popup a moment after it appears; reactivation starts the moment over.
struct PopupTimer : Component {
    float seconds = 1.6f;
    // The wait runs on unscaled time, so the popup also goes away while game time is slowed or
    // stopped.
    void onActivate() override { startRoutine(hideLater()); }
    Routine hideLater() {
        co_await waitUnscaled(seconds);
        object().setActive(false);
    }
};

// One costume set as an object: while active, the model wears skin `skin`.
struct CostumeSet : Component {
    int skin = 0;
    ObjectRef model;
    void dress(int s) {
        // The set does not own the model, which may already be gone or being destroyed when the
        // set is switched off, so it is checked on each use.
        if (SceneObject* m = model.get(); m && !m->dying()) setCostume(*m, s);
    }
    void onActivate() override { dress(skin); }
    // All sets of a hero write to the same model, so the old set must be switched off before the
    // new one goes on; the other way round, this -1 would replace the new skin.
    void onDeactivate() override { dress(-1); }
};

template <class T>
T& place(T& w, Vec2 anchor, Vec2 offset, Vec2 size, int order) {
    w.anchor = anchor;
    w.offset = offset;
    w.size = size;
    w.order = order;
    return w;
}

}  // namespace

namespace ui {

SceneObject& node(Scene& s, SceneObject* parent, const std::string& name, bool active) {
    SceneObject& o = s.createObject(name, parent);
    if (!active) o.setActive(false);
    return o;
}

UIImage& image(Scene& s, SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 offset,
               Vec2 size, Color color, ImageShape shape, int order) {
    auto& img = place(node(s, parent, name).addComponent<UIImage>(), anchor, offset, size, order);
    img.color = color;
    img.shape = shape;
    return img;
}

UILabel& label(Scene& s, SceneObject* parent, const std::string& name, const std::string& text,
               Vec2 anchor, Vec2 offset, Vec2 size, float fontSize, Color color, int order) {
    auto& l = place(node(s, parent, name).addComponent<UILabel>(), anchor, offset, size, order);
    l.text = text;
    l.fontSize = fontSize;
    l.color = color;
    return l;
}

UIButton& button(Scene& s, SceneObject* parent, const std::string& name, const std::string& text,
                 Vec2 anchor, Vec2 offset, Vec2 size, Color color, int order,
                 std::function<void()> onClick) {
    auto& b = place(node(s, parent, name).addComponent<UIButton>(), anchor, offset, size, order);
    b.text = text;
    b.color = color;
    b.onClick = std::move(onClick);
    return b;
}

Vec2 screenToReference(Engine& e, Vec2 p) {
    // A scale of 2 turns the point (200, 100) into (100, 50); a scale of zero returns the point
    // unchanged instead of dividing by it.
    UiLayout layout(e.screenSize);
    return layout.scale > 0 ? Vec2{p.x / layout.scale, p.y / layout.scale} : p;
}

bool worldToReference(Scene& s, Vec3 world, Vec2* out) {
    SceneObject* camObj = s.mainCamera();
    auto* cam = camObj ? camObj->getComponent<Camera>() : nullptr;
    if (!cam) return false;
    Vec3 p = cam->worldToScreenPoint(world, s.engine().screenSize);
    // A point at or behind the camera plane has no usable screen position; *out is left untouched
    // on every false return.
    if (p.z <= 0) return false;
    *out = screenToReference(s.engine(), {p.x, p.y});
    return true;
}

}  // namespace ui

SceneObject& addNotification(Scene& s, SceneObject* parent) {
    SceneObject& popup = ui::node(s, parent, "Notification", false);
    s.build([&] {
        auto& back = popup.addComponent<UIImage>();
        back.anchor = {0.5f, 0.42f};
        back.size = {440, 80};
        back.color = {0.05f, 0.05f, 0.08f, 0.92f};
        back.shape = ImageShape::RoundedRect;
        back.order = kPopupOrder;
        // The popup is drawn above the dialogs, so it must let presses through to the buttons
        // under it.
        back.blocksPointer = false;
        ui::label(s, &popup, "NotificationText", "", {0.5f, 0.42f}, {}, {420, 70}, 30,
                  Color::white(), kPopupOrder + 1);
        popup.addComponent<PopupTimer>();
    });
    return popup;
}

void addCostumeSets(Scene& s, SceneObject& hero, SceneObject& model) {
    s.build([&] {
        auto& dress = hero.addComponent<CustomizePlayer>();
        for (int k = 0; k < kSkinCount; ++k) {
            SceneObject& set = ui::node(s, &hero, "Costume" + std::to_string(k), false);
            auto& c = set.addComponent<CostumeSet>();
            c.skin = k;
            c.model = model.ref();
            // List k holds just the object for skin k, created inactive, so no skin is applied
            // until one is switched on.
            dress.set(k)->push_back(&set);
        }
    });
}

}  // namespace kr
