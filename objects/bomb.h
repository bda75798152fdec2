#pragma once
// A bomb: armed by the hero's bump, pulses five times, then blasts whoever is inside its volume.
#include "core/color.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/template.h"

namespace kr {

class bomb : public Component {
  public:
    Template Blast;

  private:
    bool playerIn = false;

  public:
    ObjectRef BombCircle;

  private:
    Color initialColor;
    RoutineHandle countdownRoutine;
    bool isCountdownRunning = false;

  public:
    void ResetBomb();

    bool heroInside() const { return playerIn; }
    bool countingDown() const { return isCountdownRunning; }

    void onCreate() override;
    void onTriggerBegin(Collider& other) override;
    void onTriggerEnd(Collider& other) override;
    void onContactBegin(const Contact& contact) override;
    void onContactStay(const Contact& contact) override;

  private:
    Routine Countdown();
    void setCircle(float r, Color c);
};

}  // namespace kr
