#pragma once
// The message popup shared by the level scene and the shop: its child 0 carries the label.
#include <string>

namespace kr {

class SceneObject;

// Off, new text, on again: the popup's appearance starts over even while one is showing.
void notifyPopup(SceneObject* notification, const std::string& text);

}  // namespace kr
