/*
 * Runs two per-frame watchers that keep figures on the field in sight by easing opacities. One
 * projects the hero and the living enemies to screen points and tests them against the rectangles
 * of HUD groups; the other compares the depth of trees with the hero's. Both move their values
 * through the same clamped easing on unscaled time, and skip frames that are not drawn. The two
 * add functions at the end attach the watchers to a host object and hand them the GameManager they
 * read.
 */
#include "scenes/field_view.h"

#include <algorithm>
#include <cmath>

#include "enemies/EnemyManager.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_element.h"
#include "engine/ui/ui_system.h"
#include "level/GameManager.h"

namespace kr {

namespace {

Camera* mainCamera(Scene& s) {
    SceneObject* o = s.mainCamera();
    return o ? o->getComponent<Camera>() : nullptr;
}

// Eases towards a target at a fixed rate per real second.
float approach(float v, float target, float rate, float dt) {
    // The min and max stop the value at the target, so it never overshoots: at rate 5 and dt 0.02
    // a step is 0.1, and 0.35 heading for 0.3 lands on 0.3.
    float step = rate * dt;
    return v < target ? std::min(target, v + step) : std::max(target, v - step);
}

struct SeeThroughHud : Component {
    GameManager* gm = nullptr;
    // The pointers are not owned and are used every drawn frame, so the elements must outlive this
    // component; null entries are skipped.
    std::vector<std::vector<UIElement*>> groups;
    std::vector<float> opacity;

    void onFrame() override {
        Camera* cam = mainCamera(scene());
        // Opacity is only drawn.
        if (!cam || !gm || !engine().drawsFrames) return;
        // Runs parallel to groups; new entries start opaque while existing ones keep their
        // progress.
        opacity.resize(groups.size(), 1.f);
        // Head and feet of every figure standing on the field, on screen.
        points.clear();
        const Mat4 view = cam->viewMatrix();
        const Vec2 screen = engine().screenSize;
        const Mat4 proj = cam->projectionMatrix(screen.y > 0 ? screen.x / screen.y : 1.f);
        auto add = [&](SceneObject* o) {
            if (!o || !o->activeInHierarchy()) return;
            const Vec3 at = o->position();
            // Three heights per figure, so a plate covering only the legs, the middle or the head
            // still counts.
            for (float h : {0.1f, 1.0f, 1.9f}) {
                Vec3 p = cam->worldToScreenPoint(at + Vec3{0, h, 0}, screen, view, proj);
                if (p.z > 0) points.push_back({p.x, p.y});
            }
        };
        const auto& enemies = gm->allEnemies();
        managers.resize(enemies.size());
        for (size_t i = 0; i < enemies.size(); ++i) {
            SceneObject* e = enemies[i];
            auto* em = e ? managers[i].get(*e) : nullptr;
            if (em && !em->isDead) add(e);
        }
        add(gm->Player);
        const float dt = time().unscaledFrameTime();
        const float margin = UiLayout(engine().screenSize).toScreen(14);
        for (size_t g = 0; g < groups.size(); ++g) {
            bool covered = false, any = false;
            UiRect area{};
            for (UIElement* w : groups[g]) {
                // Hidden elements do not stretch the area, yet they still receive the group's
                // opacity below.
                if (!w || !w->visible()) continue;
                UiRect r = screenRectOf(engine(), *w);
                area = any ? UiRect{{std::min(area.min.x, r.min.x), std::min(area.min.y, r.min.y)},
                                    {std::max(area.max.x, r.max.x), std::max(area.max.y, r.max.y)}}
                           : r;
                any = true;
            }
            area.min = area.min - Vec2{margin, margin};
            area.max = area.max + Vec2{margin, margin};
            for (Vec2 p : points)
                if (any && area.contains(p)) covered = true;
            // From 1 to 0.3 at 5 per second takes about 0.14 seconds.
            opacity[g] = approach(opacity[g], covered ? kSeeThroughOpacity : 1.f, 5.f, dt);
            for (UIElement* w : groups[g])
                if (w) w->opacity = opacity[g];
        }
    }

  private:
    std::vector<Vec2> points;
    std::vector<CachedComponent<EnemyManager>> managers;  // one per enemy, in the same order
};

struct SceneryFade : Component {
    GameManager* gm = nullptr;
    // The parts are raw pointers, touched only after the tree reference resolves to an object that
    // is not dying.
    struct Faded {
        ObjectRef tree;
        std::vector<MeshRenderer*> parts;
        float opacity = 1.f;
    };
    std::vector<Faded> trees;
    bool listed = false;

    void onFrame() override {
        SceneObject* camObj = scene().mainCamera();
        if (!gm || !gm->Player || !camObj || !engine().drawsFrames) return;
        if (!listed) list();
        const Vec3 eye = camObj->position();
        const Vec3 fwd = camObj->forward();
        // Depth is measured along the view direction, not as straight distance, so sideways offset
        // does not matter.
        const float heroDepth = dot(gm->Player->position() - eye, fwd);
        const float dt = time().unscaledFrameTime();
        for (Faded& f : trees) {
            SceneObject* t = f.tree.get();
            if (!t || t->dying()) continue;
            // The crown, well above the tree's root, is what stands in the way.
            float depth = dot(t->position() - eye, fwd);
            // With the hero at depth 10, a tree fades only below 8.5; one level with the hero
            // stays opaque.
            float target = depth < heroDepth - 1.5f ? kFadedSceneryOpacity : 1.f;
            f.opacity = approach(f.opacity, target, 3.f, dt);
            for (MeshRenderer* m : f.parts) m->opacity = f.opacity;
        }
    }

  private:
    void list() {
        // Set before the holder check, so the scan happens once even without a holder; trees added
        // later are not picked up.
        listed = true;
        if (!gm->AmbienceHolder) return;
        for (SceneObject* t : gm->AmbienceHolder->children()) {
            Faded f;
            f.tree = t->ref();
            for (SceneObject* part : t->children())
                if (auto* m = part->getComponent<MeshRenderer>()) f.parts.push_back(m);
            trees.push_back(std::move(f));
        }
    }
};

}  // namespace

void addSeeThroughHud(Scene& s, GameManager& gm, SceneObject& host,
                      std::vector<std::vector<UIElement*>> groups) {
    // The component keeps the address of gm, which must therefore outlive it.
    s.build([&] {
        auto& c = host.addComponent<SeeThroughHud>();
        c.gm = &gm;
        c.groups = std::move(groups);
    });
}

void addSceneryFade(Scene& s, GameManager& gm, SceneObject& host) {
    s.build([&] { host.addComponent<SceneryFade>().gm = &gm; });
}

}  // namespace kr
