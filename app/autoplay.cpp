#include "app/autoplay.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "common/floor_size.h"
#include "common/physics_layers.h"
#include "enemies/EnemyManager.h"
#include "enemies/FieldOfView.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "engine/ui/ui_button.h"
#include "level/GameManager.h"
#include "objects/bomb.h"

namespace kr::app {

namespace {

constexpr float kHeroSpeed = 5;  // what the hero visibly runs
constexpr float kCommit = 2.0f;  // from here on the hero runs straight into its target
constexpr float kFloorHalfX = kFloorWidth / 2.f, kFloorHalfZ = kFloorLength / 2.f;
// Shots closing in: how far ahead they are watched, how near a pass counts, what it costs.
constexpr float kShotHorizon = 1.2f, kShotMiss = 0.8f, kShotCost = 6.f;
constexpr float kPi2 = 2 * kPi;

Vec2 xz(Vec3 v) { return {v.x, v.z}; }
float len(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vec2 unit(Vec2 v) {
    float l = len(v);
    return l > 1e-6f ? v * (1 / l) : Vec2{0, 1};
}
float dot2(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
Vec2 rotate(Vec2 v, float degrees) {
    float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
    return {v.x * c + v.y * s, -v.x * s + v.y * c};
}
float wrapPi(float a) {
    while (a > kPi) a -= kPi2;
    while (a < -kPi) a += kPi2;
    return a;
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

}  // namespace

// What the screen shows this frame, in the ground plane.
struct Pilot::Sight {
    struct Cone {
        Vec2 apex;
        float yaw = 0;                     // radians, atan2 of the cone's middle direction
        float halfAngle = 0;               // radians
        std::vector<float> angles, dists;  // rim, by angle relative to yaw
        float radius = 0;
    };
    struct Enemy {
        Vec2 pos, forward;
        bool alerted = false;  // the "!" mark over it shows
        std::vector<Cone> cones;
    };
    struct Shot {
        Vec2 pos, vel;
    };
    Vec2 hero, heroForward;
    std::vector<Enemy> enemies;
    std::vector<Shot> bullets;
    std::vector<Vec2> bombs;
    std::vector<Vec2> floors;  // centres, in chain order
    PhysicsWorld* physics = nullptr;
    uint32_t solidMask = 0;
    float heroY = 0;
};

struct Pilot::Memory {
    std::map<const SceneObject*, Vec2> bulletLast;
};

Pilot::Pilot(Engine& engine) : engine_(engine), memory_(std::make_unique<Memory>()) {}
Pilot::~Pilot() = default;

void Pilot::letGo() {
    if (holding_) engine_.pointer.release(anchor_);
    holding_ = false;
}

namespace {

bool inCone(const Pilot::Sight::Cone& c, Vec2 p, float margin) {
    Vec2 d = p - c.apex;
    float dist = len(d);
    if (dist < 0.6f) return true;  // standing on it
    if (dist > c.radius + margin) return false;
    float rel = wrapPi(std::atan2(d.x, d.y) - c.yaw);
    float slack = std::atan2(margin, dist);
    if (std::fabs(rel) > c.halfAngle + slack) return false;
    // Rim distance at this angle, from the nearest drawn ray.
    auto it = std::lower_bound(c.angles.begin(), c.angles.end(), rel);
    size_t i = size_t(it - c.angles.begin());
    float rim = c.radius;
    if (!c.angles.empty()) {
        if (i >= c.angles.size()) i = c.angles.size() - 1;
        rim = c.dists[i];
        if (i > 0) rim = std::max(rim, c.dists[i - 1]);
    }
    return dist < rim + margin;
}

}  // namespace

void Pilot::steer(Scene& level) {
    auto* gm = level.mainCameraComponent<GameManager>();
    if (!gm || !gm->Player) return;
    SceneObject& heroObj = *gm->Player;
    float dt = engine_.time.frameTime();

    Sight s;
    s.hero = xz(heroObj.position());
    s.heroY = heroObj.position().y;
    s.heroForward = unit(xz(heroObj.forward()));
    s.physics = &level.system<PhysicsWorld>();
    int barrier = layers::nameToLayer("Barrier"), tree = layers::nameToLayer("Tree");
    s.solidMask = layerBit(barrier >= 0 ? barrier : level_layers::Barrier) |
                  layerBit(tree >= 0 ? tree : level_layers::Tree);
    for (SceneObject* f : gm->allFloors())
        if (f) s.floors.push_back(xz(f->position()));

    // Enemies are seen by their drawn cones; a fallen enemy draws none.
    std::map<SceneObject*, size_t> byObject;
    for (FieldOfView* fov : level.findComponents<FieldOfView>()) {
        MeshRenderer* mr = fov->viewMeshFilter;
        if (!mr || !mr->live() || !fov->viewMesh || fov->viewMesh->triangleCount() == 0) continue;
        SceneObject& e = fov->object();
        auto [it, fresh] = byObject.try_emplace(&e, s.enemies.size());
        if (fresh) {
            Sight::Enemy en;
            en.pos = xz(e.position());
            en.forward = unit(xz(e.forward()));
            if (auto* em = e.getComponent<EnemyManager>())
                en.alerted = em->PlayerFoundMark && em->PlayerFoundMark->activeInHierarchy();
            s.enemies.push_back(en);
        }
        Sight::Cone cone;
        cone.apex = xz(e.position());
        const auto& v = fov->viewMesh->vertices;
        Vec2 first = xz(e.localToWorld(v[1])) - cone.apex,
             last = xz(e.localToWorld(v.back())) - cone.apex;
        Vec2 mid = unit(unit(first) + unit(last));
        if (len(unit(first) + unit(last)) < 1e-3f) mid = unit(xz(e.forward()));
        cone.yaw = std::atan2(mid.x, mid.y);
        for (size_t j = 1; j < v.size(); ++j) {
            Vec2 d = xz(e.localToWorld(v[j])) - cone.apex;
            float a = wrapPi(std::atan2(d.x, d.y) - cone.yaw);
            cone.angles.push_back(a);
            cone.dists.push_back(len(d));
            cone.radius = std::max(cone.radius, len(d));
            cone.halfAngle = std::max(cone.halfAngle, std::fabs(a));
        }
        // The fan runs in increasing yaw already; keep it sorted for the lookup.
        std::vector<size_t> order(cone.angles.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return cone.angles[a] < cone.angles[b]; });
        Sight::Cone sorted = cone;
        for (size_t k = 0; k < order.size(); ++k) {
            sorted.angles[k] = cone.angles[order[k]];
            sorted.dists[k] = cone.dists[order[k]];
        }
        s.enemies[it->second].cones.push_back(std::move(sorted));
    }

    std::map<const SceneObject*, Vec2> seen;
    for (auto& o : level.objects()) {
        if (!o->activeInHierarchy() || o->dying()) continue;
        if (o->name.find("Bullet") != std::string::npos && !o->parent()) {
            Vec2 p = xz(o->position());
            Vec2 vel{0, 0};
            if (auto it = memory_->bulletLast.find(o.get());
                it != memory_->bulletLast.end() && dt > 0)
                vel = (p - it->second) * (1 / dt);
            else
                vel = unit(xz(o->forward())) * 2.5f;
            seen[o.get()] = p;
            s.bullets.push_back({p, vel});
        }
    }
    memory_->bulletLast = std::move(seen);
    for (bomb* b : level.findComponents<bomb>()) s.bombs.push_back(xz(b->object().position()));

    if (s.enemies.empty()) {
        letGo();
        return;
    }

    bool stop = false;
    Vec3 dir3 = choose(s, stop);
    Vec2 dir{dir3.x, dir3.z};

    // Unstick: pressing without moving for a while means something solid is in the way.
    float moved = len(s.hero - xz(lastHero_));
    lastHero_ = heroObj.position();
    if (holding_ && moved < 0.3f * kHeroSpeed * dt)
        stillSeconds_ += dt;
    else
        stillSeconds_ = 0;
    if (stillSeconds_ > 0.6f) {
        escapeSeconds_ = 0.5f;
        escapeDir_ = {-dir.y, 0, dir.x};
        if (engine_.time.frameCount() % 2) escapeDir_ = escapeDir_ * -1.f;
        stillSeconds_ = 0;
    }
    if (escapeSeconds_ > 0) {
        escapeSeconds_ -= dt;
        dir = {escapeDir_.x, escapeDir_.z};
        stop = false;
    }

    if (stop) {
        waitSeconds_ += dt;
        letGo();
        return;
    }
    waitSeconds_ = 0;
    // Drag from a fixed touch-down point: screen up is world +z, and the pointer counts y down.
    Vec2 screen = engine_.screenSize;
    if (!holding_) {
        anchor_ = {screen.x * 0.5f, screen.y * 0.72f};
        engine_.pointer.press(anchor_);
        holding_ = true;
        return;
    }
    float reach = std::min(screen.x, screen.y) * 0.15f;
    engine_.pointer.moveTo({anchor_.x + dir.x * reach, anchor_.y - dir.y * reach});
}

Vec3 Pilot::choose(const Sight& s, bool& stop) {
    stop = false;
    // The floor under a point, by the chain's rectangles.
    auto floorOf = [&](Vec2 p) -> int {
        for (size_t i = 0; i < s.floors.size(); ++i)
            if (std::fabs(p.x - s.floors[i].x) <= kFloorHalfX + 0.01f &&
                std::fabs(p.y - s.floors[i].y) <= kFloorHalfZ + 0.01f)
                return int(i);
        return -1;
    };
    int heroFloor = floorOf(s.hero);
    // The way to a point: through the middle of each shared edge along the chain.
    auto nextWaypoint = [&](Vec2 target, float& pathLength) -> Vec2 {
        int tf = floorOf(target);
        pathLength = len(target - s.hero);
        if (heroFloor < 0 || tf < 0 || tf == heroFloor) return target;
        int step = tf > heroFloor ? 1 : -1;
        Vec2 a = s.floors[size_t(heroFloor)], b = s.floors[size_t(heroFloor + step)];
        static constexpr float kShifts[] = {0, 2.4f, -2.4f, 1.2f, -1.2f, 3.2f, -3.2f};
        Vec2 along{-unit(b - a).y, unit(b - a).x};
        Vec2 edge = (a + b) * 0.5f + along * kShifts[crossing_ % 7];
        Vec2 through = edge + unit(b - a) * 1.2f;
        pathLength = len(edge - s.hero) + std::abs(tf - heroFloor) * 9.f;
        return through;
    };

    // Target: the nearest standing enemy, preferring one whose back is turned.
    const Sight::Enemy* target = nullptr;
    Vec2 goal;
    float best = 1e9f;
    for (const auto& e : s.enemies) {
        float path = 0;
        Vec2 wp = nextWaypoint(e.pos, path);
        Vec2 toHero = unit(s.hero - e.pos);
        float facing = dot2(e.forward, toHero);  // 1: looking straight at the hero
        float score = path + (facing > 0.3f ? 3.f : 0.f);
        if (score < best) {
            best = score;
            target = &e;
            goal = wp;
        }
    }
    Vec2 tpos = target->pos;
    float tdist = len(tpos - s.hero);
    if (!target->alerted || len(tpos - lastTarget_) > 1.5f) {
        bestDistance_ = tdist;
        noHeadway_ = 0;
        push_ = 0;
    }
    lastTarget_ = tpos;
    bool sameFloor = floorOf(tpos) == heroFloor || heroFloor < 0;
    if (sameFloor || heroFloor != crossingFloor_) {
        crossingFloor_ = heroFloor;
        crossBest_ = tdist;
        crossStall_ = 0;
    } else if (tdist < crossBest_ - 0.5f) {
        crossBest_ = tdist;
        crossStall_ = 0;
    } else if ((crossStall_ += engine_.time.frameTime()) > 4.f) {
        ++crossing_;
        crossBest_ = tdist;
        crossStall_ = 0;
        // The new crossing point takes effect from the next frame's choice.
    }
    Vec2 want = unit(goal - s.hero);
    // How far off the target's line of sight the hero stands, in degrees (0: in its face).
    float offAxis = angleBetween(Vec3{target->forward.x, 0, target->forward.y},
                                 Vec3{s.hero.x - tpos.x, 0, s.hero.y - tpos.y});
    bool commit = sameFloor && (tdist < 1.1f || (tdist < kCommit && offAxis > 55.f) ||
                                (!target->alerted && tdist < 3.2f && offAxis > 60.f));
    if (commit) {
        want = unit(tpos - s.hero);  // from the side and close: faster than it can turn
    } else if (sameFloor && target->alerted) {
        // Circle in: a watching enemy turns after the hero with a lag, so a heading across its
        // line of fire keeps the hero out of its cone and its shots behind it. Without headway
        // for a while (a wall in the way, a stream of shots) the other way round, and harder in.
        float dt = engine_.time.frameTime();
        if (tdist < bestDistance_ - 0.5f) {
            bestDistance_ = tdist;
            noHeadway_ = 0;
        } else if ((noHeadway_ += dt) > 3.f) {
            orbitSide_ = -orbitSide_;
            noHeadway_ = 0;
            bestDistance_ = tdist;
            push_ = std::min(push_ + 0.3f, 1.2f);
        }
        Vec2 radial = unit(tpos - s.hero);
        Vec2 tangent{-radial.y, radial.x};
        want = unit(tangent * orbitSide_ + radial * ((tdist > 4.f ? 0.7f : 0.35f) + push_));
    } else if (sameFloor) {
        // Come in from its side, square to where it looks, so the last stretch stays out of
        // the cone; right behind it, straight in.
        Vec2 toHero = unit(s.hero - tpos);
        float facing = dot2(target->forward, toHero);
        Vec2 side{-target->forward.y, target->forward.x};
        float sgn = dot2(side, toHero) >= 0 ? 1.f : -1.f;
        orbitSide_ = -sgn;
        Vec2 g = facing < -0.3f ? tpos : tpos + side * (sgn * 1.6f) - target->forward * 0.6f;
        if (len(g - s.hero) < 0.5f) g = tpos;
        want = unit(g - s.hero);
    }
    if (trace && engine_.time.frameCount() % 6 == 0) {
        float nb = 99;
        for (const auto& b : s.bullets) nb = std::min(nb, len(b.pos - s.hero));
        int inCones = 0;
        for (const auto& e : s.enemies)
            for (const auto& cone : e.cones) inCones += inCone(cone, s.hero, 0);
        std::string bombs;
        for (bomb* b : engine_.activeScene().findComponents<bomb>(true))
            bombs += !b->object().activeSelf()
                         ? "x"
                         : (b->BombCircle && b->BombCircle->activeSelf() ? "A" : "i");
        std::fprintf(stderr,
                     "t=%.2f hero=(%.1f,%.1f) floor=%d target=(%.1f,%.1f) d=%.1f alerted=%d "
                     "want=(%.2f,%.2f) "
                     "bullet=%.2f cones=%d bombs=%s\n",
                     engine_.time.gameTime(), s.hero.x, s.hero.y, heroFloor, tpos.x, tpos.y, tdist,
                     int(target->alerted), want.x, want.y, nb, inCones, bombs.c_str());
    }

    // Score headings around the wanted one: seen by a cone, walls, bombs and bullets cost.
    // Cost of running along `c` (or standing, speed 0): cones ahead (wider for enemies that
    // watch the hero, as they turn after it), shots closing in, bombs, walls.
    auto headingCost = [&](Vec2 c, float speed, bool& dangerous) {
        float cost = 0;
        dangerous = false;
        Vec2 v = c * speed;
        for (float t : {0.15f, 0.35f, 0.6f}) {
            Vec2 p = s.hero + v * t;
            for (const auto& e : s.enemies) {
                if (&e == target && commit) continue;
                for (const auto& cone : e.cones)
                    if (inCone(cone, p, e.alerted ? 1.0f : 0.45f)) {
                        cost += 12.f / (1 + t * 2);
                        dangerous = true;
                    }
            }
            for (Vec2 bm : s.bombs)
                if (len(bm - p) < 1.0f) cost += 6.f;
        }
        // Closest approach of each shot within the next 1.2 s, both moving straight: a slow
        // shot seen late cannot be outrun, so it is dodged early.
        for (const auto& b : s.bullets) {
            Vec2 rel = b.pos - s.hero, rv = b.vel - v;
            float rv2 = dot2(rv, rv);
            float t = rv2 > 1e-6f ? clamp(-dot2(rel, rv) / rv2, 0.f, kShotHorizon) : 0.f;
            float miss = len(rel + rv * t);
            if (miss < kShotMiss) {
                cost += kShotCost * (kShotHorizon + 0.4f - t);
                dangerous = true;
            }
        }
        RaycastHit hit;
        Vec3 from{s.hero.x, s.heroY + 0.4f, s.hero.y};
        if (speed > 0 && s.physics &&
            s.physics->raycast(from, {c.x, 0, c.y}, 1.0f, &hit, s.solidMask))
            cost += 5.f;
        return cost;
    };

    Vec2 bestDir = want;
    float bestCost = 1e9f;
    for (int k = 0; k <= 18; ++k) {
        float deg = (k % 2 ? 1.f : -1.f) * float((k + 1) / 2) * 20.f;
        Vec2 c = rotate(want, deg);
        bool danger = false;
        float cost = headingCost(c, kHeroSpeed, danger) + std::fabs(deg) / 90.f;
        if (cost < bestCost) {
            bestCost = cost;
            bestDir = c;
        }
    }
    // Standing still is one more choice, good while the cones turn away; but not for ever.
    bool danger = false;
    float standCost = headingCost(want, 0, danger) + 2.5f + waitSeconds_ * 2.f;
    if (standCost < bestCost) stop = true;
    return {bestDir.x, 0, bestDir.y};
}

// ---------------------------------------------------------------------------------------
// The run: menus, levels, results.

namespace {

std::vector<UIButton*> clickableButtons(Engine& engine) {
    std::vector<UIButton*> out;
    auto gather = [&](Scene& s) {
        for (UIButton* b : s.findComponents<UIButton>())
            if (b->clickable()) out.push_back(b);
    };
    if (engine.hasActiveScene()) gather(engine.activeScene());
    gather(engine.persistentScene());
    return out;
}

bool under(const UIButton* b, const SceneObject* root) {
    return root && (&b->object() == root || b->object().isChildOf(root));
}

// The button a person would press: on top, and named like one of `words` when any is.
UIButton* pick(const std::vector<UIButton*>& buttons, std::initializer_list<const char*> words,
               std::initializer_list<const char*> avoid = {}) {
    UIButton* bestB = nullptr;
    int bestScore = -1000;
    for (UIButton* b : buttons) {
        std::string t = lower(b->text);
        int score = b->order;
        for (const char* w : words)
            if (t.find(w) != std::string::npos) score += 1000;
        for (const char* w : avoid)
            if (t.find(w) != std::string::npos) score -= 2000;
        if (!bestB || score > bestScore) {
            bestB = b;
            bestScore = score;
        }
    }
    return bestB;
}

struct Clicker {
    Engine& engine;
    int phase = 0;
    Vec2 at;
    // Presses on one frame and releases on the next; true once the click has been sent.
    bool click(UIButton& b) {
        UiLayout layout(engine.screenSize);
        at = layout.rectOf(b).center();
        engine.pointer.press(at);
        phase = 1;
        return true;
    }
    // Call each frame before stepping; finishes a click in progress.
    bool busy() {
        if (phase == 1) {
            engine.pointer.release(at);
            phase = 0;
            return true;
        }
        return false;
    }
};

}  // namespace

AutoplayResult runAutoplay(Engine& engine, const AutoplayOptions& options) {
    auto print = [&](const std::string& line) {
        if (options.print)
            options.print(line);
        else
            std::printf("%s\n", line.c_str());
    };
    auto step = [&] {
        engine.step(options.frameTime);
        if (options.afterStep) options.afterStep();
    };
    AutoplayResult result;
    Pilot pilot(engine);
    pilot.trace = options.trace;
    Clicker clicker{engine, 0, {}};
    int wonLevels = 0, triesHere = 0;
    int level = -1;
    bool playing = false;
    int standing = 0, total = 0;
    double attemptStart = 0, screenWait = 0;
    const GameManager* lastGm = nullptr;
    char buf[256];

    auto levelNumber = [&]() {
        return engine.services.settings ? engine.services.settings->getInt("Level", 0) : 0;
    };

    for (;;) {
        if (options.stopAtSeconds > 0 && engine.time.gameTime() >= options.stopAtSeconds) {
            result.reason = "time to stop";
            break;
        }
        GameManager* gm = engine.hasActiveScene()
                              ? engine.activeScene().mainCameraComponent<GameManager>()
                              : nullptr;
        if (gm != lastGm) {
            lastGm = gm;
            playing = false;
            screenWait = 0;
        }
        if (clicker.busy()) {
            step();
            continue;
        }
        // Kills as the enemy counter shows them, also the one that ends the level.
        if (gm && playing) {
            int now = gm->enemiesStanding();
            while (standing > now) {
                --standing;
                ++result.kills;
                std::snprintf(buf, sizeof buf, "level %d kill %d/%d at %.1fs", level,
                              total - standing, total, engine.time.gameTime() - attemptStart);
                print(buf);
            }
        }
        // The level runs while its steering control shows, as a player sees it.
        bool running = gm && (gm->JoyStickObject ? gm->JoyStickObject->activeInHierarchy()
                                                 : !gm->hasGameFinished);
        if (running) {
            if (!playing) {
                playing = true;
                level = levelNumber();
                ++result.attempts;
                ++triesHere;
                total = int(gm->allEnemies().size());
                standing = gm->enemiesStanding();
                attemptStart = engine.time.gameTime();
                std::snprintf(buf, sizeof buf, "level %d start attempt %d enemies %d", level,
                              triesHere, total);
                print(buf);
            }
            pilot.steer(engine.activeScene());
            double t = engine.time.gameTime() - attemptStart;
            if (t > options.maxAttemptSeconds) {
                pilot.letGo();
                ++result.stuck;
                std::snprintf(buf, sizeof buf, "level %d result stuck after %.1fs", level, t);
                print(buf);
                result.gaveUp = true;
                result.reason = "an attempt ran too long";
                break;
            }
        } else if (gm && playing) {
            // The level just ended.
            playing = false;
            pilot.letGo();
            double t = engine.time.gameTime() - attemptStart;
            if (gm->playerHasWon()) {
                ++result.wins;
                ++wonLevels;
                triesHere = 0;
                std::snprintf(buf, sizeof buf, "level %d result won after %.1fs", level, t);
            } else {
                ++result.losses;
                std::snprintf(buf, sizeof buf, "level %d death at %.1fs", level, t);
                print(buf);
                std::snprintf(buf, sizeof buf, "level %d result lost after %.1fs", level, t);
            }
            print(buf);
            screenWait = 0;
            if (wonLevels >= options.levels) break;
            if (!gm->playerHasWon() && triesHere >= options.tries) {
                result.gaveUp = true;
                result.reason = "level lost on every try";
                break;
            }
        }
        if (!running) {
            // Menus, dialogs and result screens: press what a player would press.
            auto buttons = clickableButtons(engine);
            UIButton* press = nullptr;
            if (gm && gm->GDPRUIObject && gm->GDPRUIObject->activeInHierarchy()) {
                std::vector<UIButton*> in;
                for (auto* b : buttons)
                    if (under(b, gm->GDPRUIObject)) in.push_back(b);
                press = pick(in, {"accept", "agree", "ok", "yes"}, {"privacy", "policy"});
            } else if (gm && gm->RateUsUIObject && gm->RateUsUIObject->activeInHierarchy()) {
                std::vector<UIButton*> in;
                for (auto* b : buttons)
                    if (under(b, gm->RateUsUIObject)) in.push_back(b);
                press = pick(in, {"later", "close", "no", "x"}, {"rate", "submit"});
            } else if (gm && gm->ResultSuccessUI && gm->ResultSuccessUI->activeInHierarchy()) {
                if (gm->LevelCompletedTapToContinueButton &&
                    gm->LevelCompletedTapToContinueButton->clickable())
                    press = gm->LevelCompletedTapToContinueButton;
            } else if (gm && gm->ResultFailureUI && gm->ResultFailureUI->activeInHierarchy()) {
                std::vector<UIButton*> in;
                for (auto* b : buttons)
                    if (under(b, gm->ResultFailureUI)) in.push_back(b);
                press = pick(in, {"continue", "retry", "try", "again"}, {"video", "ad", "bonus"});
            } else if (gm && gm->MainMenuUI && gm->MainMenuUI->activeInHierarchy()) {
                std::vector<UIButton*> in;
                for (auto* b : buttons)
                    if (under(b, gm->MainMenuUI)) in.push_back(b);
                press = pick(in, {"play", "start", "tap"}, {"shop", "skin", "setting", "costume"});
            } else if (!buttons.empty()) {
                // Something on top (an ad overlay, a message): close it.
                press = pick(buttons, {"close", "skip", "ok", "continue", "x"}, {"buy", "rate"});
            }
            screenWait += options.frameTime;
            if (press && screenWait > 0.3) {
                pilot.letGo();
                clicker.click(*press);
                screenWait = 0.01;
            } else if (screenWait > options.maxScreenSeconds) {
                result.gaveUp = true;
                result.reason = "no screen to go on from";
                break;
            }
        }
        step();
    }
    pilot.letGo();
    result.lastLevel = level;
    std::snprintf(buf, sizeof buf,
                  "autoplay: %d won, %d lost, %d stuck in %d attempts, %d kills%s%s", result.wins,
                  result.losses, result.stuck, result.attempts, result.kills,
                  result.gaveUp ? "; stopped: " : "", result.gaveUp ? result.reason.c_str() : "");
    print(buf);
    return result;
}

}  // namespace kr::app
