// Colour themes: the hero, enemy and obstacle colours of a theme and the colours derived from
// them, applied once at scene load to the shared materials, labels and camera.
#include "core/color.h"
#include "core/wiring.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/scene/object.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_label.h"
#include "level/GameManager.h"
#include "player/PlayerManager.h"

namespace kr {

namespace {

// Writes into the shared material, so everything drawn with it changes at once.
void paint(const MaterialPtr& m, Color c) {
    if (m) m->color = c;
}

void paintLabel(SceneObject* o, Color c) {
    if (!o) return;
    if (auto* label = o->getComponentInChildren<UILabel>(true)) label->color = c;
}

Color withSaturation(Color c, float factor) {
    Hsv h = rgbToHsv(c);
    return hsvToRgb(h.h, h.s * factor, h.v);
}

// Divides the brightness, so a larger divisor gives a darker colour of the same hue and
// saturation.
Color withValue(Color c, float divisor) {
    Hsv h = rgbToHsv(c);
    return hsvToRgb(h.h, h.s, h.v / divisor);
}

}  // namespace

// The index must be 0 to 3, since it is used unchecked on the colour tables; onCreate forces it
// into that range before calling.
void GameManager::ChangeColor(int colorIndex) {
    const size_t i = size_t(colorIndex);
    const Color P = hexToColor(playerColor[i]);
    const Color E = hexToColor(enemyColor[i]);
    const Color O = hexToColor(obstacleColor[i]);
    paint(playerMaterial, P);
    if (auto* pm = KR_WIRED(Player) ? Player->getComponent<PlayerManager>() : nullptr)
        pm->ChangeTrailColor(O, P);
    paint(enemyMaterial, E);
    paint(obstacleMaterial, O);
    if (auto* cam = object().getComponent<Camera>()) cam->backgroundColor = O;
    if (KR_WIRED(LeveGameUI)) LeveGameUI->color = P;
    // Half the enemy colour's saturation, shared by the praise text and the play button's text.
    const Color soft = withSaturation(E, 0.5f);
    paintLabel(AppreciationTextUI, soft);
    paintLabel(PlayButtonTextUI, soft);
    paint(inActiveMaterial, withSaturation(O, 0.5f));
    // Both tree shades come from the obstacle colour: a brightness of 0.9 becomes 0.3 for the
    // light one and 0.15 for the dark one.
    paint(treeLightMaterial, withValue(O, 3.f));
    paint(treeDarkMaterial, withValue(O, 6.f));
}

}  // namespace kr
