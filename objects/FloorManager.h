#pragma once
// One floor platform: owns the enemies standing on it, switches between its inactive and
// active looks, opens the barrier sides that face a neighbour and plays its confetti on a win.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace kr {

struct Material;
using MaterialPtr = std::shared_ptr<Material>;

class FloorManager : public Component {
  public:
  private:
    std::vector<SceneObject*> Enemies;

  public:
    MaterialPtr inActiveMaterial;
    MaterialPtr activeMaterial;
    SceneObject* BarrierRight = nullptr;
    SceneObject* BarrierLeft = nullptr;
    SceneObject* BarrierTop = nullptr;
    SceneObject* BarrierBottom = nullptr;

  private:
    bool hasStarted = false;

  public:
    int floorLevelIndex = 0;
    SceneObject* ConfettiObject = nullptr;

    void AddEnemy(SceneObject* enemy);
    void ActivateFloor();
    void ResetFloor();
    void RemoveBarrier(const std::string& val);
    void EnableConfetti(int i);

    const std::vector<SceneObject*>& enemies() const { return Enemies; }
    bool started() const { return hasStarted; }

  private:
    void setLook(const MaterialPtr& from);
};

}  // namespace kr
