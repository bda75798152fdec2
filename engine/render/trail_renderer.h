#pragma once
// A ribbon along the path its object took over the last `time` seconds of game time,
// coloured along its length by a gradient (0 at the head, 1 at the tail).
#include <deque>

#include "core/math.h"
#include "engine/render/gradient.h"
#include "engine/render/render_component.h"

namespace kr {

struct TrailPoint {
    Vec3 position;
    double time = 0;  // game time when recorded
};

class TrailRenderer : public RenderComponent {
  public:
    RenderKind renderKind() const override { return RenderKind::Trail; }
    Gradient colorGradient;
    float time = 0.3f;   // seconds a point lives
    float width = 0.2f;  // at the head; the ribbon narrows to the tail
    float minVertexDistance = 0.05f;
    bool emitting = true;

    // Forgets the recorded path (after a teleport or a reset).
    void clear() { points_.clear(); }
    // Recorded points, oldest first; the head is the object's current position.
    const std::deque<TrailPoint>& points() const { return points_; }

    void onActivate() override;
    void afterFrame() override;

  private:
    void record();
    std::deque<TrailPoint> points_;
};

}  // namespace kr
