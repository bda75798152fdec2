#pragma once
// A crowd agent that walks its object over the navigation surfaces. The navigation system owns
// the object's position while the agent is enabled and on a surface; moving the object by code
// teleports the agent there.
#include <cstdint>

#include "core/math.h"
#include "engine/scene/component.h"

namespace kr {

struct NavMeshData;

class NavAgent : public Component {
  public:
    float speed = 3.5f;          // metres per second
    float angularSpeed = 120;    // degrees per second the object's yaw turns towards its motion
    float acceleration = 8;      // metres per second squared
    float stoppingDistance = 0;  // arrival this close to the destination
    float radius = 0.5f, height = 2;
    float baseOffset = 0;  // the object's pivot above the surface

    // Plans a path to the nearest surface point of `target`. False when the agent is not on a
    // surface or the target is not near any ground of its surface.
    bool setDestination(Vec3 target);
    Vec3 destination() const { return destination_; }
    // A destination is set and not yet reached (also while stopped or while planning).
    bool hasPath() const;
    bool isStopped() const { return stopped_; }
    // Stopping holds the agent where it is (its velocity is brought to zero); resuming walks
    // on to the destination. Enabling the agent again clears it.
    void setStopped(bool stopped);
    bool isOnMesh() const { return data_ != nullptr && index_ >= 0; }
    Vec3 velocity() const;
    // Moves object and agent to the surface point nearest `position`; false if none is near.
    bool warp(Vec3 position);

    void onActivate() override;
    void onDeactivate() override;

  private:
    friend class NavigationSystem;
    NavMeshData* data_ = nullptr;  // the surface's data the agent is in, or null
    int index_ = -1;               // crowd slot
    Vec3 destination_;
    bool hasDestination_ = false;
    bool stopped_ = false;
    bool registered_ = false;
    uint64_t stamp_ = 0;  // the object's placement stamp after the system's last write
    Vec3 written_;        // and its position then
    float bestLeft_ = 1e30f, stalled_ = 0;  // progress towards the destination
};

}  // namespace kr
