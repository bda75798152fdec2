#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/ui/ui_image.h"

namespace kr {

std::vector<UIElement*> UiSystem::drawList(Engine& engine) {
    auto list = liveIn(engine);
    std::stable_sort(list.begin(), list.end(), drawsBefore);
    return list;
}

UIElement* UiSystem::hitTest(Engine& engine, Vec2 p) {
    auto list = drawList(engine);
    UiLayout layout(engine.screenSize);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        UIElement* e = *it;
        if (e->kind() == UiKind::Label || !layout.rectOf(*e).contains(p)) continue;
        if (e->kind() == UiKind::Button) return e;
        if (!static_cast<UIImage*>(e)->blocksPointer) continue;
        if (auto* b = e->object().getComponentInParent<UIButton>(); b && b->visible()) return b;
        return e;
    }
    return nullptr;
}

void UiSystem::inputUpdate() {
    Engine& engine = scene().engine();
    if (!servesBothScenes()) return;
    const Pointer& ptr = engine.pointer;
    Vec2 at = ptr.position();
    // Both edges in one frame: the order follows from where the pointer ended up.
    if (ptr.pressed() && ptr.released() && ptr.held()) {
        pointerUp(engine, at);
        pointerDown(engine, at);
        return;
    }
    if (ptr.pressed()) pointerDown(engine, at);
    if (ptr.released()) pointerUp(engine, at);
}

// A press belongs to the button it went down on, and only if that button was showing then: a
// finger already down when a button appears (a drag begun in play) never presses it.
void UiSystem::pointerDown(Engine& engine, Vec2 at) {
    if (UIButton* old = pressed_.get()) old->held_ = false;
    pressed_.reset();
    UIElement* hit = hitTest(engine, at);
    if (hit && hit->kind() == UiKind::Button) {
        auto* b = static_cast<UIButton*>(hit);
        pressed_ = b;
        b->held_ = true;
    }
}

void UiSystem::pointerUp(Engine& engine, Vec2 at) {
    UIButton* down = pressed_.get();
    pressed_.reset();
    if (!down) return;
    down->held_ = false;
    if (hitTest(engine, at) == down) down->press();
}

UiRect screenRectOf(Engine& engine, const UIElement& e) {
    return UiLayout(engine.screenSize).rectOf(e);
}

}  // namespace kr
