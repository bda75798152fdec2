#pragma once
// An enemy's bullet: flies straight (type 0) or curves towards the hero (type 1), bursts on
// contact.
#include "core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"

namespace kr {

class Bullet : public Component {
  public:
    Vec3 SpawnDifference;
    Template Boom;
    int EnemyType = 0;
    ObjectRef Player;
    float lerpSpeed = 1.f;
    Template TrailParticle;
    Template MuzzleFire;

    void Initialise();
    void DestroyObject();

    // The bullet's own trail copy, made from TrailParticle at creation (may be empty).
    SceneObject* trailCopy() const { return trailCopy_.get(); }

    void onCreate() override;
    void onFirstFrame() override;
    void onFrame() override;
    void onContactBegin(const Contact& contact) override;

  private:
    ObjectRef trailCopy_;
    bool burst_ = false;
};

}  // namespace kr
