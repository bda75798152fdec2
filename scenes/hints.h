#pragma once
// First-time hints: one short line per new thing (steering and the kick on the demo level, the
// vision cone and the "!" of an enemy that has seen the hero, bullets, bombs, running through a
// parkour piece), each shown once per install and remembered in the settings store. The plate
// sits at the top of the field, or lower down while the hero is up there, never over the hero.
namespace kr {

class GameManager;
class Scene;
class SceneObject;

// The hint texts, in the order they are offered when several things are new at once.
enum class Hint { Steer, Cone, Bullet, Bomb, Parkour };
const char* hintText(Hint h);
const char* hintKey(Hint h);

// The hints of a level: a watcher on `uiRoot` and the plate under it. Object names (for tests):
// HintPlate/HintText.
void addHints(Scene& scene, GameManager& gm, SceneObject& uiRoot);

// The demo level's hint object (its last child, shown while the demo is played): the steering
// hint on the same plate, shown the first time only.
void addDemoHint(Scene& scene, SceneObject& demoHint);

}  // namespace kr
