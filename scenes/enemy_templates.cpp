#include "scenes/enemy_templates.h"

#include <cmath>
#include <string>

#include "common/physics_layers.h"
#include "enemies/EnemyManager.h"
#include "enemies/FieldOfView.h"
#include "engine/animation/animator.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/scene/engine.h"
#include "engine/scene/scene.h"
#include "engine/scene/time.h"
#include "objects/BasePosRotHolder.h"
#include "scenes/animation_graphs.h"
#include "scenes/bullets.h"
#include "scenes/effects.h"
#include "scenes/figures.h"
#include "scenes/hero.h"
#include "scenes/level_parts.h"

namespace kr {

namespace {

struct EnemyLook {
    const char* name;
    float scale;  // of the figure
    float speed;  // agent speed
    float viewRadius;
};

constexpr EnemyLook kLooks[] = {
    {"EnemyGrunt", 1.0f, 2.6f, kEnemyViewRadius},
    {"EnemyScout", 1.12f, 2.2f, kEnemyViewRadius + 1.f},
};

SceneObject& mark(Scene& scene, SceneObject& parent, const char* name, SpriteShape shape, Vec3 at,
                  Vec2 size, Color color, bool billboard) {
    SceneObject& m = scene.createObject(name, &parent);
    m.setLocalPosition(at);
    auto& s = m.addComponent<SpriteRenderer>();
    s.shape = shape;
    s.size = size;
    s.color = color;
    s.billboard = billboard;
    return m;
}

// While the ragdoll shows, the standing model (and the gun it holds) is hidden, so a kill reads
// as the enemy falling over; the ragdoll wears the model's body material, grey fade included,
// and lies on the ground under the freed root body. A knock-back tips it over away from the
// hero while the body flies instead of dropping it flat at once.
class RagdollBody : public Component {
  public:
    ObjectRef standing;
    Ref<FigureRenderer> standingFigure;
    float lift = 0.15f;
    float feetAhead = 0.5f;
    float tipSeconds = 0.4f;  // game time from standing to lying when knocked

    // The body is thrown along `away` (the ground direction from the hero): it tips over
    // backwards, head first along it.
    void knock(Vec3 away) {
        away.y = 0;
        if (lengthSquared(away) < 1e-8f) return;
        away = normalize(away);
        yaw_ = std::atan2(-away.x, -away.z) * kRadToDeg;
        knocked_ = true;
        tipped_ = 0;
        afterFrame();
    }
    // 0 standing, 1 lying.
    float tipped() const { return tipped_; }
    bool knocked() const { return knocked_; }

    void onActivate() override {
        if (SceneObject* s = standing.get(); s && !s->dying()) s->setActive(false);
        knocked_ = false;
        tipped_ = 1;
        afterFrame();
    }
    void onDeactivate() override {
        // Not while the enemy is being torn down with its scene.
        if (object().dying()) return;
        if (SceneObject* s = standing.get(); s && !s->dying()) s->setActive(true);
    }
    void afterFrame() override {
        SceneObject* root = object().parent();
        if (!root) return;
        if (knocked_ && tipped_ < 1)
            tipped_ = std::min(1.f, tipped_ + time().frameTime() / tipSeconds);
        // Only drawn: nothing of the play reads where the fallen body lies.
        if (!engine().drawsFrames) return;
        if (auto* own = object().getComponent<FigureRenderer>(); own && standingFigure)
            own->bodyMaterial = standingFigure->bodyMaterial;
        float yaw = yaw_;
        if (!knocked_) {
            Vec3 f = root->forward();
            f.y = 0;
            yaw = lengthSquared(f) > 1e-8f ? std::atan2(f.x, f.z) * kRadToDeg : 0.f;
        }
        // Eased: slow off the feet, quick at the end, like a fall.
        const float k = tipped_ * tipped_;
        const Quat turn = fromEuler({0, yaw, 0});
        Vec3 at = root->position() + turn * Vec3{0, 0, feetAhead * k};
        at.y = root->position().y + lift * k;
        object().setPositionAndRotation(at, turn * fromEuler({-90 * k, 0, 0}));
    }

  private:
    bool knocked_ = false;
    float tipped_ = 1, yaw_ = 0;
};

}  // namespace

SceneObject& addKickVolume(Scene& scene, SceneObject& enemy, float height) {
    for (int l = 0; l < kLayerCount; ++l)
        layers::setCollision(level_layers::KickVolume, l, l == level_layers::Player);
    SceneObject& kick = scene.createObject("KickVolume", &enemy);
    kick.tag = "EnemyKick";
    kick.layer = level_layers::KickVolume;
    auto& range = kick.addComponent<CapsuleCollider>();
    range.radius = kKickVolumeRadius;
    range.height = std::fmax(height, 2 * kKickVolumeRadius);
    range.center = {0, height * 0.5f, 0};
    range.isTrigger = true;
    return kick;
}

namespace {

SceneObject& buildEnemy(Scene& scene, const EnemyLook& look) {
    SceneObject& root = scene.createObject(look.name);
    root.tag = "Enemy";
    root.layer = level_layers::Enemy;

    // Child 0 first: the animated model.
    EnemyModel model = addEnemyModel(scene, root, level_materials::Enemy);
    auto* figure = model.model->getComponent<FigureRenderer>();
    if (figure) figure->scale = look.scale;

    // The ragdoll: the fallen body drawn flat, shown from death until a reset.
    // The ragdoll: the same figure lying on its back, feet where the enemy stood.
    SceneObject& ragdoll = scene.createObject("RagDoll", &root);
    ragdoll.setLocalPosition({0, 0.15f, 0.5f});
    ragdoll.setLocalEulerAngles({-90, 0, 0});
    ragdoll.addComponent<Animator>().graph = enemyRagdollGraph();
    auto& lying = ragdoll.addComponent<FigureRenderer>();
    lying.scale = look.scale;
    lying.shadowRadius = 0;
    lying.bodyMaterial =
        figure ? figure->bodyMaterial : level_materials::get(scene, level_materials::Enemy);
    auto& swap = ragdoll.addComponent<RagdollBody>();
    swap.standing = model.model;
    swap.standingFigure = figure;
    ragdoll.addComponent<BasePosRotHolder>();
    ragdoll.setActive(false);

    SceneObject& view = scene.createObject("View", &root);
    view.setLocalPosition({0, 0.05f, 0});
    auto& cone = view.addComponent<MeshRenderer>();
    cone.flatOnGround = true;
    cone.sharedMaterial =
        scene.system<MaterialTable>().get("viewConeMaterial", Color(1.f, 0.92f, 0.3f, 0.45f));
    view.setActive(false);

    SceneObject& found =
        mark(scene, root, "PlayerFoundMark", SpriteShape::Exclamation, {0, 2.3f * look.scale, 0},
             {0.5f, 0.5f}, Color(1.f, 0.85f, 0.1f, 1.f), true);
    found.setActive(false);
    SceneObject& ring = mark(scene, root, "CircularMark", SpriteShape::Ring, {0, 0.03f, 0},
                             {1.1f, 1.1f}, Color(1.f, 0.2f, 0.2f, 0.9f), false);

    auto& body = root.addComponent<CapsuleCollider>();
    body.radius = 0.3f;
    body.height = 1.8f * look.scale;
    body.center = {0, 0.9f * look.scale, 0};
    auto& chest = root.addComponent<CapsuleCollider>();  // switched off at death
    chest.radius = 0.42f;
    chest.height = 1.1f * look.scale;
    chest.center = {0, 1.2f * look.scale, 0};
    auto& rb = root.addComponent<Rigidbody>();
    rb.mass = 60.f;
    rb.constraints = constraints::kFreezeAll;  // the agent moves it while it lives

    auto& agent = root.addComponent<NavAgent>();
    agent.speed = look.speed;
    agent.angularSpeed = 360;
    agent.acceleration = 10;
    agent.stoppingDistance = 0.1f;
    agent.radius = 0.35f;
    agent.height = 1.8f * look.scale;
    agent.setEnabled(false);

    auto& em = root.addComponent<EnemyManager>();
    em.RagDollBody = &ragdoll;
    em.viewObject = &view;
    em.PlayerFoundMark = &found;
    em.circularMark = &ring;
    em.CartoonPunch = punchTemplate();
    em.skinnedMeshRenderer = figure;
    em.Bullet = {bulletTemplate(0), bulletTemplate(1)};
    SceneObject* gunParent = model.model;
    if (model.gunPoint) {
        em.Guns.push_back(&addGun(scene, *gunParent, *model.gunPoint, 0));
        em.Guns.push_back(&addGun(scene, *gunParent, *model.gunPoint, 1));
        em.Guns[1]->setActive(false);  // type 0 until Initialise says otherwise
    }
    em.Blood = bloodTemplate();
    em.Coin = coinTemplate();
    em.RealBloodParent = realBloodTemplate();
    model.model->addComponent<BasePosRotHolder>();
    em.BaseObjects = {model.model, &ragdoll};
    em.KickVolume = &addKickVolume(scene, root, 1.8f * look.scale);
    em.setEnabled(false);  // dormant until its floor wakes it

    auto& fov = root.addComponent<FieldOfView>();
    fov.viewRadius = look.viewRadius;
    fov.viewAngle = kEnemyViewAngle;
    fov.playerMask = layerBit(level_layers::Player);
    fov.canIndicateRangeEnemy = true;
    fov.meshResolution = 1.f;
    fov.edgeResolveIterations = 4;
    fov.edgeDstThreshold = 0.5f;
    fov.viewMeshFilter = &cone;
    return root;
}

}  // namespace

bool knockBackFallen(SceneObject& enemy, Vec3 away) {
    auto* ragdoll = enemy.getComponentInChildren<RagdollBody>();
    if (!ragdoll || !ragdoll->live()) return false;
    ragdoll->knock(away);
    return true;
}

bool fallenUnthrown(SceneObject& enemy) {
    auto* ragdoll = enemy.getComponentInChildren<RagdollBody>();
    return ragdoll && ragdoll->live() && !ragdoll->knocked();
}

float fallenTipped(SceneObject& enemy) {
    auto* ragdoll = enemy.getComponentInChildren<RagdollBody>();
    return ragdoll && ragdoll->live() ? ragdoll->tipped() : 0.f;
}

std::vector<Template> enemyTemplates() {
    std::vector<Template> out;
    for (const EnemyLook& l : kLooks)
        out.push_back({l.name, [&l](Scene& s) -> SceneObject& { return buildEnemy(s, l); }});
    return out;
}

}  // namespace kr
