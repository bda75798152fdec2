#pragma once
// The hero's combat and states: kicks, parkour moves, slow motion, deaths, win and reset.
#include <string>
#include <vector>

#include "core/color.h"
#include "core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"

namespace kr {

class Animator;
class AudioSource;
class FigureRenderer;
class GameManager;

// What ended the last attempt, for the loss screen.
enum class DeathCause { None, Shot, BlownUp };

class PlayerManager : public Component {
  private:
    Animator* animator = nullptr;

  public:
    Template CircleBlast;

  private:
    Vec3 initialPosition;
    Vec3 initialRotation;

  public:
    std::vector<ObjectRef> trailObjects;
    Template JumpSplash;

  private:
    bool isDead = false;

  public:
    FigureRenderer* skinnedMeshRenderer = nullptr;

  private:
    Color initialBodyColor;

  public:
    Template PlayerDeathSkullShow;
    std::vector<ObjectRef> BonusCoinsBundle;
    ObjectRef BonusCoinsBundleCelebrateObject;

  private:
    int currentLevel = 0;
    AudioSource* WalkAudio = nullptr;

  public:
    int GetLevel() const { return currentLevel; }
    void ResetPlayer();
    void PerformedJump();
    void PlayerInBlastRadius(SceneObject& blastObj);
    void PlayerWon();
    void ChangeTrailColor(Color color1, Color color2);
    Routine SlowMo(ObjectRef target);
    Routine SadaSlowMo();

    // The colour the last ChangeTrailColor gave the circle blast and jump splash; copies take it.
    Color effectColor() const { return effectColor_; }
    bool deadByBullet() const { return isDead; }
    // The death that lost the level, and what dealt it (the enemy that fired the bullet, or
    // the bomb); None and null until then and again after a reset.
    DeathCause deathCause() const { return deathCause_; }
    SceneObject* killer() const { return killer_.get(); }

    void onCreate() override;
    void onFrame() override;
    void onTriggerBegin(Collider& other) override;
    void onContactBegin(const Contact& contact) override;

  private:
    GameManager* gameManager() const;
    bool running() const;
    // The parkour move shared by the trigger entry here and the solid entry of PlayerMovement.
    friend class PlayerMovement;
    void parkourMove(SceneObject& piece);
    // Copies of the coloured effect carry the theme colour.
    SceneObject& spawnCircleBlast();
    Routine rampTimeScale();

    // Records the death that ends a running level; later ones change nothing.
    void noteDeath(DeathCause cause, SceneObject* by);

    Color effectColor_ = Color::white();
    bool hasEffectColor_ = false;
    DeathCause deathCause_ = DeathCause::None;
    ObjectRef killer_;
};

}  // namespace kr
