#pragma once
// An armed enemy: registers with the level, wakes with its floor, roams, turns into an alerted
// shooter once its sight finds the hero, dies into its ragdoll when the hero touches it, and
// goes back to its start state on a retry.
#include <memory>
#include <vector>

#include "core/color.h"
#include "core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "engine/scene/template.h"

namespace kr {

class Animator;
class FigureRenderer;
class GameManager;
class NavAgent;

class EnemyManager : public Component {
  public:
    // Fields in declaration order; "scene" ones are wired by the enemy template.
    SceneObject* RagDollBody = nullptr;
    SceneObject* viewObject = nullptr;
    SceneObject* FloorObject = nullptr;
    SceneObject* PlayerFoundMark = nullptr;
    SceneObject* circularMark = nullptr;
    Template CartoonPunch;
    Animator* animator = nullptr;
    FigureRenderer* skinnedMeshRenderer = nullptr;
    Color initialBodyColor;
    std::vector<Template> Bullet;
    std::vector<SceneObject*> Guns;
    Template Blood;
    Template Coin;
    Template RealBloodParent;
    bool shouldRun = false;
    GameManager* gameManager = nullptr;
    NavAgent* agent = nullptr;
    bool isDead = false;
    std::vector<SceneObject*> BaseObjects;
    Vec3 initialPosition;
    Vec3 initialRotation;
    std::vector<ObjectRef> AllBullets;
    int EnemyType = 0;
    bool angryEnemy = false;
    bool foundPlayerCanAttack = false;
    // The trigger the hero kicks from (tag containing "Enemy"); off while the enemy lies dead.
    SceneObject* KickVolume = nullptr;

    void onCreate() override;
    void onFrame() override;
    void onPhysicsStep() override;
    void onContactBegin(const Contact& contact) override;
    void onContactStay(const Contact& contact) override;

    void Initialise();
    void Activate();
    void InActivate();
    void ResetPlayer();
    void PlayerFound();
    void NearPlayer();
    void Shoot();
    void CompletelyDead();
    void RotateTowards(Vec3 target);
    void EnemyState(bool isAngry);
    Routine MakePlayerRoam();
    Routine WaitAndShoot();

  private:
    void die(const Contact& contact);
    bool parkourBetween(const SceneObject& hero);
    void setAnimBool(const char* name, bool value);
    void bodyMeetsHero(bool meets);
    SceneObject* hero() const;
};

}  // namespace kr
