#pragma once
// The shared working of the sound and vibration switches: a stored 0/1 choice (only 1 is on),
// an off mark, and the GameManager operation that applies the choice.
#include <string>

namespace kr {

class Component;
class GameManager;
class SceneObject;

using ApplyChoice = void (GameManager::*)(bool);

// At creation: on clears the mark; off leaves the mark as the scene set it.
void initSettingSwitch(Component& self, const std::string& key, SceneObject* offMark,
                       ApplyChoice apply);
// A press flips the stored choice, the mark and the applied setting.
void flipSettingSwitch(Component& self, const std::string& key, SceneObject* offMark,
                       ApplyChoice apply);

}  // namespace kr
