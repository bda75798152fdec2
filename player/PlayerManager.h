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

    Color effectColor_ = Color::white();
    bool hasEffectColor_ = false;
};

}  // namespace kr
