#pragma once
// Widget building blocks of the dialogs and the shop, each widget on its own object and laid
// out in the 540x960 reference frame; the message popup; the costume sets of a hero model.
#include <functional>
#include <string>

#include "core/color.h"
#include "core/math.h"

namespace kr {

class Engine;
class Scene;
class SceneObject;
class UIButton;
class UIImage;
class UILabel;
enum class ImageShape;

namespace ui {
SceneObject& node(Scene& s, SceneObject* parent, const std::string& name, bool active = true);
UIImage& image(Scene& s, SceneObject* parent, const std::string& name, Vec2 anchor, Vec2 offset,
               Vec2 size, Color color, ImageShape shape, int order);
UILabel& label(Scene& s, SceneObject* parent, const std::string& name, const std::string& text,
               Vec2 anchor, Vec2 offset, Vec2 size, float fontSize, Color color, int order);
UIButton& button(Scene& s, SceneObject* parent, const std::string& name, const std::string& text,
                 Vec2 anchor, Vec2 offset, Vec2 size, Color color, int order,
                 std::function<void()> onClick);

// Where a world point is drawn through the scene's main camera, in reference pixels (as a
// widget anchored at the top left places its offset); false without a camera or behind it.
bool worldToReference(Scene& s, Vec3 world, Vec2* out);
// A screen point (pixels) in reference pixels.
Vec2 screenToReference(Engine& e, Vec2 screenPoint);
}  // namespace ui

inline constexpr int kPopupOrder = 400;

// The message popup "Notification": child 0 carries the label; it hides itself a moment of
// real time after it appears and starts over on every activation.
SceneObject& addNotification(Scene& scene, SceneObject* parent);

// A CustomizePlayer on `hero` with the eight costume sets as objects under it; while a set is
// active, `model` (a figure made by addHeroModel) wears that skin.
void addCostumeSets(Scene& scene, SceneObject& hero, SceneObject& model);

}  // namespace kr
