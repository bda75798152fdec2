/*
 * Samples the object's world position on activation and after each frame, and drops points from
 * the front once they are older than time.
 */
#include "engine/render/trail_renderer.h"

#include "engine/scene/object.h"
#include "engine/scene/time.h"

namespace kr {

void TrailRenderer::onActivate() { record(); }

void TrailRenderer::afterFrame() { record(); }

void TrailRenderer::record() {
    double now = Component::time().gameTime();
    while (!points_.empty() && now - points_.front().time > double(time)) points_.pop_front();
    if (!emitting) return;
    Vec3 p = object().position();
    // A move shorter than minVertexDistance only renews the newest point.
    if (points_.empty() || distance(points_.back().position, p) >= minVertexDistance)
        points_.push_back({p, now});
    else
        points_.back().time = now;  // standing still keeps the head fresh
}

}  // namespace kr
