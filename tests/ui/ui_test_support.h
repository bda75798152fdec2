#pragma once
// A headless engine with one scene and a pointer that clicks like a finger.
#include <gtest/gtest.h>

#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_label.h"
#include "engine/ui/ui_system.h"

namespace kr::uitest {

struct UiFixture : ::testing::Test {
    Engine engine;
    Scene& scene() { return engine.activeScene(); }
    void SetUp() override {
        engine.addScene("ui", [](Scene&) {});
        engine.addScene("other", [](Scene&) {});
        engine.openScene(0);
    }
    void frame() { engine.step(1.f / 60.f); }
    // Press and release in separate frames, as a tap arrives.
    void click(Vec2 down, Vec2 up) {
        engine.pointer.press(down);
        frame();
        engine.pointer.release(up);
        frame();
    }
    void click(Vec2 at) { click(at, at); }
    Vec2 centreOf(const UIElement& e) { return screenRectOf(engine, e).center(); }

    UIButton& button(const char* name, int* clicks, SceneObject* parent = nullptr) {
        auto& o = scene().createObject(name, parent);
        auto& b = o.addComponent<UIButton>();
        b.size = {200, 80};
        b.onClick = [clicks] { ++*clicks; };
        return b;
    }
};

}  // namespace kr::uitest
