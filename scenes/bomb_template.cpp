#include "scenes/bomb_template.h"

#include "engine/scene/scene.h"
#include "objects/bomb.h"
#include "scenes/effects.h"

namespace kr {

Template bombTemplate() {
    return Template{"Bomb", [](Scene& s) -> SceneObject& {
                        SceneObject* o = nullptr;
                        s.build([&] {
                            o = &s.createObject("Bomb");
                            SceneObject& circle = s.createObject("BombCircle", o);
                            auto& b = o->addComponent<bomb>();
                            b.Blast = blastTemplate();
                            b.BombCircle = &circle;
                        });
                        return *o;
                    }};
}

}  // namespace kr
