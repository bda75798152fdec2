#include "scenes/bullets.h"

#include "enemies/Bullet.h"
#include "engine/scene/scene.h"
#include "scenes/effects.h"

namespace kr {

Template bulletTemplate(int type) {
    int t = type == 1 ? 1 : 0;
    return Template{t == 1 ? "CurveBullet" : "Bullet", [t](Scene& s) -> SceneObject& {
                        SceneObject* o = nullptr;
                        s.build([&] {
                            o = &s.createObject(t == 1 ? "CurveBullet" : "Bullet");
                            auto& b = o->addComponent<Bullet>();
                            b.SpawnDifference = {0.25f, 1.0f, 0.8f};
                            b.Boom = hitEffectTemplate();
                            b.TrailParticle = bulletTrailTemplate();
                            b.MuzzleFire = muzzleFlashTemplate();
                        });
                        return *o;
                    }};
}

}  // namespace kr
