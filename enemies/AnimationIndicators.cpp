/*
 * Passes named animation events on to the EnemyManager found on the parent object: a shot, or the
 * switch to the ragdoll.
 */
#include "enemies/AnimationIndicators.h"

#include "enemies/EnemyManager.h"
#include "engine/scene/object.h"

namespace kr {

void AnimationIndicators::onAnimationEvent(const std::string& function, const std::string& text) {
    if (function == "IndicationTrigger") IndicationTrigger(text);
}

void AnimationIndicators::IndicationTrigger(const std::string& indicatior) {
    SceneObject* parent = object().parent();
    EnemyManager* enemy = parent ? parent->getComponent<EnemyManager>() : nullptr;
    if (!enemy) return;
    // Matched as a substring, so "EnemyShoot2" fires too; text holding both names only shoots.
    if (indicatior.find("EnemyShoot") != std::string::npos)
        enemy->Shoot();
    else if (indicatior.find("EnemyFallDown") != std::string::npos)
        enemy->CompletelyDead();
}

}  // namespace kr
