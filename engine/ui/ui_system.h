#pragma once
// Turns presses of Engine::pointer into button presses. The pointer itself is left as it is,
// so steering reads the same press in the same frame.
#include <string>
#include <vector>

#include "engine/scene/engine.h"
#include "engine/ui/live_registry.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_element.h"

namespace kr {

class UiSystem : public LiveRegistry<UiSystem, UIElement> {
  public:
    using LiveRegistry::LiveRegistry;
    // The kept scene's system serves the widgets of both scenes, so overlapping widgets of
    // the two scenes resolve by order alone.
    void inputUpdate() override;

    // Live widgets of the active and kept scenes in draw order (bottom first).
    static std::vector<UIElement*> drawList(Engine& engine);
    // The topmost widget at a screen point that takes presses: a button, or an image that
    // blocks (resolved to the button it sits on, if any). Null if none.
    static UIElement* hitTest(Engine& engine, Vec2 screenPoint);

  private:
    void pointerDown(Engine& engine, Vec2 at);
    void pointerUp(Engine& engine, Vec2 at);
    Ref<UIButton> pressed_;
};

// Screen rect of a widget as drawn on the engine's current screen size.
UiRect screenRectOf(Engine& engine, const UIElement& e);

// The widget of type T on the first object with this exact name, active or not; the active
// scene is searched before the kept one. For tests and wiring.
template <class T>
T* findWidget(Engine& engine, const std::string& objectName) {
    auto search = [&](Scene& s) -> T* {
        for (auto& o : s.objects())
            if (!o->dying() && o->name == objectName)
                if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    };
    if (engine.hasActiveScene())
        if (T* t = search(engine.activeScene())) return t;
    return search(engine.persistentScene());
}

}  // namespace kr
