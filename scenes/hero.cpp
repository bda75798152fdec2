/*
 * Assembles the hero in one scene build from the values in HeroSetup. The model comes first
 * because its place among the children matters, then physics, footsteps and PlayerManager with its
 * templates and trails, then PlayerMovement. The active state is applied last, to a complete hero.
 */
#include "scenes/hero.h"

#include "common/physics_layers.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/scene.h"
#include "player/PlayerManager.h"
#include "player/PlayerMovement.h"
#include "scenes/effects.h"
#include "scenes/figures.h"

namespace kr {

SceneObject& buildHero(Scene& scene, const HeroSetup& setup) {
    SceneObject* hero = nullptr;
    scene.build([&] {
        // The layer is named only while it has no name, so building another hero leaves an
        // existing name alone.
        if (layers::name(level_layers::Player).empty())
            layers::setName(level_layers::Player, "Player");
        hero = &scene.createObject("Player", setup.parent);
        hero->tag = "Player";
        hero->layer = level_layers::Player;
        hero->setPosition(setup.position);
        hero->setEulerAngles({0, setup.yaw, 0});

        // Child 0 must be the model: both hero components take its animator.
        SceneObject& model = addHeroModel(scene, *hero, setup.bodyMaterial);

        auto& capsule = hero->addComponent<CapsuleCollider>();
        capsule.radius = kHeroRadius;
        capsule.height = kHeroHeight;
        // Half the height, 0.8, puts the bottom of the capsule at the root, where the feet stand.
        capsule.center = {0, kHeroHeight * 0.5f, 0};
        auto& body = hero->addComponent<Rigidbody>();
        body.mass = 1;
        // Contacts may push the hero but must not tip or spin it.
        body.constraints = constraints::kFreezeRotation;

        auto& steps = hero->addComponent<AudioSource>();
        steps.clip = clips::footstepLoop();
        steps.loop = true;
        steps.playOnActivate = true;
        // The loop starts with the hero but is silent; raising the volume is enough to make the
        // steps heard.
        steps.volume = 0;

        auto& manager = hero->addComponent<PlayerManager>();
        manager.CircleBlast = circleBlastTemplate();
        manager.JumpSplash = jumpSplashTemplate();
        manager.PlayerDeathSkullShow = skullTemplate();
        manager.skinnedMeshRenderer = model.getComponent<FigureRenderer>();
        // Ribbons from both feet and the hands; the theme recolours them.
        const Vec3 trailPoints[] = {
            {-0.12f, 0.05f, 0}, {0.12f, 0.05f, 0}, {-0.3f, 0.85f, 0}, {0.3f, 0.85f, 0}};
        for (Vec3 at : trailPoints) {
            // The trails hang on the hero's root, not on the model, so they follow the hero but
            // not the swing of its limbs.
            SceneObject& t = scene.createObject("Trail", hero);
            t.setLocalPosition(at);
            auto& trail = t.addComponent<TrailRenderer>();
            trail.time = 0.25f;
            trail.width = 0.12f;
            trail.colorGradient = Gradient::twoKeys({0.35f, 0.8f, 1, 1}, {0.35f, 0.8f, 1, 1}, 1, 0);
            manager.trailObjects.push_back(&t);
        }
        hero->addComponent<PlayerMovement>();

        hero->setActive(setup.active);
    });
    return *hero;
}

}  // namespace kr
