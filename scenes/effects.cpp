#include "scenes/effects.h"

#include <string>

#include "engine/scene/scene.h"
#include "objects/Boom.h"
#include "objects/SpriteCircle.h"

namespace kr {

namespace {

// An effect that is only an empty marker for now.
Template marker(const std::string& name) {
    return Template{name, [name](Scene& s) -> SceneObject& {
                        SceneObject* o = nullptr;
                        s.build([&] {
                            o = &s.createObject(name);
                            o->addComponent<Boom>();
                        });
                        return *o;
                    }};
}

}  // namespace

Template bloodTemplate() { return marker("Blood"); }
Template realBloodTemplate() { return marker("RealBlood"); }
Template punchTemplate() { return marker("CartoonPunch"); }
Template coinTemplate() { return marker("Coin"); }
Template skullTemplate() { return marker("Skull"); }
Template blastTemplate() { return marker("Blast"); }
Template jumpSplashTemplate() { return marker("JumpSplash"); }
Template circleBlastTemplate() { return marker("CircleBlast"); }
Template muzzleFlashTemplate() { return marker("MuzzleFlash"); }
Template hitEffectTemplate() { return marker("HitEffect"); }
Template bulletTrailTemplate() { return marker("BulletTrail"); }

}  // namespace kr
