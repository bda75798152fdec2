#pragma once
// A generated tree: for its first 0.25 s of game time after it becomes active any collision
// removes it (it landed inside something); then it loses its rigid body and stays put.
#include "engine/scene/component.h"
#include "engine/scene/routine.h"

namespace kr {

class TreeScript : public Component {
  public:
    void onActivate() override;
    void onContactBegin(const Contact& contact) override;
    void Initialise();

    bool armed() const { return !noBlast; }

  private:
    Routine settle();
    bool noBlast = true;
};

}  // namespace kr
