#include "app/pilot.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/floor_size.h"
#include "common/physics_layers.h"
#include "enemies/EnemyManager.h"
#include "enemies/FieldOfView.h"
#include "engine/physics/collider.h"
#include "engine/physics/layers.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/ray_fan.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "objects/bomb.h"

namespace kr::app {

namespace {

// What the hero visibly does.
constexpr float kHeroSpeed = 5;
constexpr float kFloorHalfX = kFloorWidth / 2.f, kFloorHalfZ = kFloorLength / 2.f;
constexpr float kFloorHop = (kFloorWidth + kFloorLength) / 2.f;  // path per floor on the way

// Target choice: a face turned towards the hero costs as much as this much more path.
constexpr float kFacingScore = 3, kFacingDot = 0.3f;
constexpr float kAlertedScore = 1.5f;

// Running straight into the target: close, or close and off its line of sight.
constexpr float kCommitClose = 1.1f;
constexpr float kCommitSide = 2.0f, kCommitSideAngle = 55;
constexpr float kCommitUnseen = 3.2f, kCommitUnseenAngle = 60;
// Once running at a calm target, the run goes on while the hero is this far off its axis.
constexpr float kCommitHoldDistance = 3.2f, kCommitHoldAngle = 40;
// Where an unalerted target is met: beside it and a little behind, unless right behind it.
constexpr float kFlankSide = 1.6f, kFlankBack = 0.6f, kBehindDot = -0.3f, kFlankArrived = 0.5f;

// Fighting an alerted target. It stands and turns after the hero, closing about the whole angle
// left per second, so a hero circling close stays ahead of its aim and spirals in.
constexpr float kAimCatchUp = 1.0f;            // 1/s: share of the angle to the hero its aim closes
constexpr float kLeadWanted = 70 * kDegToRad;  // lead kept ahead of its aim, well off the cone
constexpr float kLeadGain = 1.0f;              // how hard a lead short of that is made up
constexpr float kLeadSafe = 10 * kDegToRad;    // lead beyond the cone's edge before closing in
constexpr float kBoldSlant = 0.3f;    // share of the sideways run a bold pilot turns inwards
constexpr float kSpiralMinIn = 0.3f;  // share of the speed always inwards once off the cone
constexpr float kRimMargin = 0.5f;    // beyond its cone's reach by this, no lead is needed
// Its gun starts only with the hero dead ahead or anywhere on its left: circle by its right
// unless the hero is well on its left already.
constexpr float kRightSlack = 15 * kDegToRad;
// Round by its left costs this much more; the other way round must be this much better.
constexpr float kLeftCost = 2, kSideHysteresis = 3, kSideDwell = 0.6f;
constexpr float kKickReach = 1.0f;         // this close, straight in
constexpr float kSpiralConeMargin = 0.3f;  // round its cone where it will have turned to
// A stall (a wall, the floor's edge, a stream of shots) pushes harder in.
constexpr float kHeadwayGain = 0.5f, kHeadwaySeconds = 3, kPushStep = 0.3f, kPushMax = 1.2f;
constexpr float kRetargetJump = 1.5f;  // a target that moved this far is another one
// Circling this long without headway makes the pilot bolder, fully so kBoldRamp later.
constexpr float kBoldAfter = 5, kBoldRamp = 5;
// So does a long time without a kill, whatever the target.
constexpr float kDareAfter = 12, kDareRamp = 8;
constexpr float kRushAfter = 22;   // then a rush, before the attempt counts as stuck
constexpr float kAllInAfter = 25;  // and at last straight on, whatever is in the way

// The way to another floor: points along the shared edge tried in turn, and how long one
// may go without headway.
constexpr float kCrossShifts[] = {0, 2.4f, -2.4f, 1.2f, -1.2f, 3.2f, -3.2f};
constexpr float kCrossThrough = 1.2f, kCrossGain = 0.5f, kCrossStallSeconds = 4;

// Cones: the times ahead a heading is tested at, the margins round a cone, what being seen
// costs, and how far an enemy's turn is carried forward.
constexpr float kLookAhead[] = {0.15f, 0.35f, 0.6f};
// A calm cone is kept off by a little in each frame's heading costs: a wider berth turns the
// hero from ways that would have passed, into others' cones or a floor's side. Plans and carries
// guess the hero's way more roughly and keep a wider one.
constexpr float kConeMarginAlerted = 1.0f, kConeMarginCalm = 0.3f, kConeMarginCalmRough = 0.45f;
constexpr float kConeCost = 12, kConeFade = 2;
constexpr float kStandingOnApex = 0.6f;
constexpr float kRimRounding = 0.25f;  // many times any rounding of a drawn rim's reach
// Many times any rounding of a drawn rim point's bearing from its enemy's facing (radians), and
// of a distance beyond a fan's edge.
constexpr float kFanSlack = 0.01f;
// Shots closing in: how far ahead they are watched, how near a pass counts, what it costs.
// Watched two seconds out, a stream of shots is stepped out of early, before the hero is
// pinned in front of it. A pass counts a little beyond touching (hero and shot radii, 0.4): a
// wider berth steps aside from shots that would miss, into the stream's next one or a floor's
// side. A bold pilot counts only passes that would touch. Plans and carries guess the hero's
// way more roughly and keep a wider berth.
constexpr float kShotHorizon = 2.0f, kShotMiss = 0.5f, kShotCost = 30, kShotSlack = 0.4f;
constexpr float kShotHit = 0.45f, kShotMissRough = 0.6f;
constexpr float kStraightShotSpeed = 2.5f;  // a fresh shot's speed before it is seen moving
// Bombs: touching an idle one arms it; an armed one's ring shows the blast.
constexpr float kBombTouch = 1.0f, kBombTouchCost = 6;
constexpr float kBlastRadius = 2.0f, kBlastMargin = 0.7f, kBlastCost = 14;
// A parkour move carries the hero kMoveCarry in kMoveSeconds from where it enters the piece,
// seen at kMoveSamples points; each one in a cone or a shot's way costs kLandingCost. A calm
// enemy's cone may turn meanwhile: its margin grows by kMoveDrift a second.
constexpr float kMoveCarry = 4.0f, kMoveSeconds = 0.8f, kLandingCost = 10, kMoveDrift = 0.5f;
constexpr int kMoveSamples = 4;
constexpr float kMoveKicks = 0.8f;  // a move passing this near the target meets it
// Walls straight ahead.
// A wall closer than kWallNear turns a run into a slide along it; what is lost of the speed
// costs up to kWallCost.
// Closed floor sides nearer than kEdgeBand: corners pin, so keep off them.
constexpr float kEdgeBand = 0.7f, kEdgeCost = 6;
// A closed side's barrier stops the hero's middle this far in from the floor's rim; shots are
// met at the pace the hero keeps over kSideWindow, so a run into a side dodges nothing.
constexpr float kSideStop = 0.45f, kSideWindow = 0.35f;
constexpr float kWallProbe = 1.0f, kWallNear = 0.6f, kWallCost = 5, kWallProbeHeight = 0.4f;

// Plans seconds long: a first leg along a heading (or standing) for one of kLegSeconds or to
// the horizon, then on toward the goal, rolled forward in kPlanStep steps on what is seen. Each
// step in a cone or a shot's way costs, less the later it comes; what is left of the way at the
// horizon costs kPlanWay a unit. A plan weighs kPlanWeight against the heading's own costs: it
// sees further but guesses more.
constexpr float kPlanHorizon = 2.4f, kPlanStep = 0.2f;
constexpr float kLegSeconds[] = {0.4f, 0.8f, 1.2f};
constexpr float kPlanCone = 6, kPlanShot = 10, kPlanBlast = 6, kPlanFade = 1;
constexpr float kPlanWay = 0.5f, kPlanWeight = 0.5f;
// A roaming enemy walks to a new point on its floor every few seconds, never near the rims: its
// walk is carried on at most kTrustSeconds, within where it roams, and its cone's margin grows by
// kPlanDrift a second.
constexpr float kTrustSeconds = 1.0f, kPlanDrift = 0.5f;
constexpr float kRoamHalfX = kFloorHalfX - 0.9f, kRoamHalfZ = kFloorHalfZ - 0.9f;
// An alerted enemy's aim, turned after the rolled-out hero: the margin round it.
constexpr float kPlanAimMargin = 0.4f, kPlanAimDrift = 0.2f;
// A rolled-out hero this near the target kicks it. What comes after is left to the next plans:
// weighing it makes every kick look worse than waiting.
constexpr float kPlanKill = 0.8f;
constexpr float kPlanMargin = std::max(kConeMarginCalmRough + kPlanDrift * kPlanHorizon,
                                       kPlanAimMargin + kPlanAimDrift * kPlanHorizon);

// The widest margin any cone test uses (a calm cone drifting while the hero is carried), and
// a little more against rounding.
constexpr float kReachMargin =
    std::max({kConeMarginAlerted, kConeMarginCalmRough + kMoveDrift*(kLookAhead[2] + kMoveSeconds),
              kSpiralConeMargin});
constexpr float kReachSlack = 0.05f;

// Calm enemies: a roaming one turns its body (and cone) toward where it runs, at most
// kEnemyTurnRate, so its cone sweeps from where it looks to where it goes. A level's start sets
// every enemy off at once: the hero stands for kStartHold while those sweeps settle.
constexpr float kEnemyTurnRate = 2 * kPi;    // radians per second
constexpr float kMovingSpeed = 0.5f;         // slower: it stands and its cone stays
constexpr float kSweepMin = 10 * kDegToRad;  // smaller turns: the drawn cone is enough
constexpr float kStartHold = 0.7f;

// Close passes. A carry that passes an enemy nearer than kPassKnocks runs into its body and
// knocks it down; one that passes within kPassSeen of it is seen the moment it turns (and is shot
// at from there at once), whatever it faces now.
constexpr float kPassKnocks = 0.65f, kPassSeen = 1.75f;

// Shots this near: turning back from the heading run last frame costs up to kKeepDodge.
constexpr float kUnderFire = 3, kKeepDodge = 6;
// The heading search: steps either side of the wanted heading, and what turning costs.
constexpr int kHeadingSteps = 18;
constexpr float kHeadingStep = 20, kTurnCost = 1.f / 90;
// Standing still is one more choice, good while the cones turn away, but not for ever.
constexpr float kStandCost = 2.5f, kStandGrowth = 2, kRunAfterWait = 0.4f;

// Pressing without moving means something solid is in the way: a sideways step.
constexpr float kStillFraction = 0.3f, kStillSeconds = 0.6f, kEscapeSeconds = 0.5f;
// The drag: touch-down point and reach, as fractions of the screen.
constexpr float kAnchorX = 0.5f, kAnchorY = 0.72f, kReach = 0.15f;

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
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}
float yawOf(Vec2 v) { return std::atan2(v.x, v.y); }

struct KeptCone;

}  // namespace

struct Pilot::Sight {
    struct Cone {
        Vec2 apex;
        float yaw = 0;  // radians, of the cone's middle direction
        float radius = 0;
        // The drawn rim by angle, worked out when first asked for: most cones lie farther from
        // every point a frame weighs than their radius, and are never asked. Shared by the
        // copies of one reading.
        struct Rim {
            std::vector<Vec2> offsets;  // each drawn rim point from the apex, in drawn order
            bool sorted = false;
            float halfAngle = 0;               // radians
            std::vector<float> angles, dists;  // by angle relative to yaw, sorted
        };
        std::shared_ptr<Rim> rim;
        // inSweep's turn for the enemy's velocity it was last worked out for.
        mutable struct {
            bool read = false;
            Vec2 velocity;
            float turn = 0;
        } sweep;
        const Rim& byAngle() const;
        float halfAngle() const { return byAngle().halfAngle; }
    };
    // A cone in view: its apex (where its enemy stands) at once, its drawn fan read (and built,
    // if the frame left that to its first reader) only when a test needs more than the apex.
    // No rim point lies farther than `reach` from the apex: a point farther than that and its
    // margin is outside the cone without the fan.
    struct ConeView {
        Vec2 apex;
        float reach = 0;
        FieldOfView* fov = nullptr;
        KeptCone* kept = nullptr;
        // Its fan's rays all leave within half its view angle of its enemy's facing: the edge
        // ray's direction beside the facing, with a little to spare (see outsideFan).
        Vec2 facing;
        float edgeCos = 0, edgeSin = 1;
        mutable const Cone* read = nullptr;
        const Cone& cone() const;
    };
    struct Enemy {
        const SceneObject* id = nullptr;
        Vec2 pos, forward, velocity;
        bool alerted = false;  // the "!" mark over it shows
        float walkTurn = 0;    // radians from its facing to its walk
        std::vector<ConeView> cones;
    };
    struct Shot {
        Vec2 pos, vel;
    };
    struct Bomb {
        Vec2 pos;
        bool armed = false;  // its countdown ring shows
    };
    // A parkour piece's trigger box in the ground plane.
    struct Piece {
        Vec2 centre, axisX, axisZ;
        float halfX = 0, halfZ = 0;
        float around = 0;  // no point of the box lies farther than this from its centre
    };
    Vec2 hero, heroForward;
    float heroY = 0;
    std::vector<Enemy> enemies;
    std::vector<Shot> bullets;
    std::vector<Bomb> bombs;
    std::vector<Piece> pieces;
    std::vector<Vec2> floors;  // centres, in chain order
    PhysicsWorld* physics = nullptr;
    uint32_t solidMask = 0;
    // The walls within a probe's reach of the hero, gathered once: every heading's probe starts
    // at the same point, and the fan answers each exactly as the world would.
    RayFan* walls = nullptr;
    // Per enemy: can any of its cones reach a point that a heading's look-ahead weighs, or one
    // that a parkour carry passes? Worked out once a frame: every cone test first asks about
    // reach, so the cones of the others would only answer no.
    std::vector<char> nearAhead, nearCarry, nearPlan;
    void findReach() {
        nearAhead.assign(enemies.size(), 0);
        nearCarry.assign(enemies.size(), 0);
        nearPlan.assign(enemies.size(), 0);
        for (size_t i = 0; i < enemies.size(); ++i) {
            const Enemy& e = enemies[i];
            float reach = kStandingOnApex;
            for (const auto& c : e.cones) reach = std::max(reach, c.reach);
            const float d = len(e.pos - hero), drift = len(e.velocity);
            const float run = kHeroSpeed * kLookAhead[2];
            nearAhead[i] = d <= run + reach + kReachMargin + drift * kLookAhead[2] + kReachSlack;
            nearCarry[i] = d <= run + kMoveCarry + reach + kReachMargin +
                                    drift * (kLookAhead[2] + kMoveSeconds) + kReachSlack;
            nearPlan[i] = d <= kHeroSpeed * kPlanHorizon + reach + kPlanMargin +
                                   drift * kTrustSeconds + kReachSlack;
        }
    }

    int floorOf(Vec2 p) const {
        for (size_t i = 0; i < floors.size(); ++i)
            if (std::fabs(p.x - floors[i].x) <= kFloorHalfX + 0.01f &&
                std::fabs(p.y - floors[i].y) <= kFloorHalfZ + 0.01f)
                return int(i);
        return -1;
    }
    // Is the side of floor `f` towards `towards` (the middle of a neighbouring floor's place)
    // open: a side towards the next or the last floor of the chain is.
    bool openSide(int f, Vec2 towards) const {
        for (int n : {f - 1, f + 1})
            if (n >= 0 && size_t(n) < floors.size() && len(floors[size_t(n)] - towards) < 0.5f)
                return true;
        return false;
    }
    // Per floor, which of its sides (towards +x, -x, +z, -z) are open, worked out once a frame
    // (see openSide).
    std::vector<std::array<bool, 4>> sides;
    void findSides() {
        sides.resize(floors.size());
        const float w = 2 * kFloorHalfX, l = 2 * kFloorHalfZ;
        for (size_t f = 0; f < floors.size(); ++f) {
            Vec2 c = floors[f];
            sides[f] = {openSide(int(f), c + Vec2{w, 0}), openSide(int(f), c - Vec2{w, 0}),
                        openSide(int(f), c + Vec2{0, l}), openSide(int(f), c - Vec2{0, l})};
        }
    }
    // How far `p` is from the nearest closed side of its floor.
    float clearance(Vec2 p) const {
        int f = floorOf(p);
        if (f < 0) return 0;
        Vec2 c = floors[size_t(f)];
        const auto& open = sides[size_t(f)];
        float best = 1e9f;
        if (!open[0]) best = std::min(best, c.x + kFloorHalfX - p.x);
        if (!open[1]) best = std::min(best, p.x - (c.x - kFloorHalfX));
        if (!open[2]) best = std::min(best, c.y + kFloorHalfZ - p.y);
        if (!open[3]) best = std::min(best, p.y - (c.y - kFloorHalfZ));
        return best;
    }
    // Where a run from `from` toward `to` ends up: the closed sides of the floor it starts on
    // stop it (a run into a corner goes nowhere).
    Vec2 keptOn(Vec2 from, Vec2 to) const {
        int f = floorOf(from);
        if (f < 0) return to;
        Vec2 c = floors[size_t(f)];
        const auto& open = sides[size_t(f)];
        const float x = kFloorHalfX - kSideStop, z = kFloorHalfZ - kSideStop;
        if (!open[0]) to.x = std::min(to.x, std::max(from.x, c.x + x));
        if (!open[1]) to.x = std::max(to.x, std::min(from.x, c.x - x));
        if (!open[2]) to.y = std::min(to.y, std::max(from.y, c.y + z));
        if (!open[3]) to.y = std::max(to.y, std::min(from.y, c.y - z));
        return to;
    }
};

struct Pilot::Plan {
    const Sight::Enemy* target = nullptr;
    Vec2 goal;  // where the way to the target leads next
    float distance = 0;
    int heroFloor = -1;
    bool sameFloor = false;
    bool commit = false;  // running straight in: the target's cone no longer counts
    float offAxis = 0;    // degrees between the target's facing and the hero
    Vec2 want;            // heading before dangers are weighed
    bool spiral = false;  // spiralling in on an alerted target: its cone is judged as it turns
    float bold = 0;       // 0..1: how much of the target's cone and near shots it dares
    bool hold = false;    // stand unless danger comes: nothing is gained by running yet
    bool allIn = false;   // straight along the wanted heading, dangers or not
};

namespace {
// A cone as last read, with everything its reading came from: drawn again from the same points
// with its enemy placed as before, it reads the same.
struct KeptCone {
    Vec3 position, forward;
    Mat4 toWorld;
    std::vector<Vec3> vertices;
    Pilot::Sight::Cone cone;
    CachedComponent<EnemyManager> manager;  // whose "!" mark tells its alert
};
}  // namespace

struct Pilot::Memory {
    std::map<const FieldOfView*, KeptCone> cones;
    std::map<const SceneObject*, bool> alertedLast;  // for the trace
    std::map<const SceneObject*, Vec2> bulletLast;
    std::map<const SceneObject*, Vec2> enemyLast;
    // Parkour pieces stand where the level put them: read once per attempt.
    std::vector<Sight::Piece> pieces;
    bool piecesRead = false;
};

Pilot::Pilot(Engine& engine)
    : engine_(engine), memory_(std::make_unique<Memory>()), walls_(std::make_unique<RayFan>()) {}
Pilot::~Pilot() = default;

void Pilot::letGo() {
    if (holding_) engine_.pointer.release(anchor_);
    holding_ = false;
}

void Pilot::reset() {
    letGo();
    *memory_ = Memory{};
    stillSeconds_ = waitSeconds_ = escapeSeconds_ = runSeconds_ = 0;
    bestDistance_ = noHeadway_ = push_ = circling_ = noKill_ = 0;
    standing_ = 0;
    crossing_ = 0;
    crossingFloor_ = -1;
    crossBest_ = crossStall_ = 0;
    playSeconds_ = 0;
    ranLast_ = false;
    committedTo_ = nullptr;
}

namespace {

// A cone's half angle widened by what `margin` spans at `dist`, half + atan2(margin, dist),
// against `off` (radians from the cone's middle), with the arc tangent worked out only when the
// answer hangs on it: it is never negative and never exceeds margin / dist, here widened far
// beyond any rounding.
float mostSlack(float margin, float dist) { return margin / dist * 1.001f + 1e-6f; }
bool outsideAngle(float off, float half, float margin, float dist) {  // off > widened
    if (off <= half) return false;
    if (off > half + mostSlack(margin, dist)) return true;
    return off > half + std::atan2(margin, dist);
}
bool withinAngle(float off, float half, float margin, float dist) {  // off < widened
    if (off < half) return true;
    if (off >= half + mostSlack(margin, dist)) return false;
    return off < half + std::atan2(margin, dist);
}

// Is `p` inside the cone turned to `yaw` (its own middle if none), with `margin` to spare.
// Is `d` (from the apex) more than `margin` beyond the line of the fan's edge ray on its side:
// then its angle off the facing exceeds the fan's half angle and what `margin` spans at its
// distance, and it is outside the cone however the rim runs, without the fan being read.
bool outsideFan(const Pilot::Sight::ConeView& v, Vec2 d, float margin) {
    const Vec2 f = v.facing;
    const float across = std::fabs(d.x * f.y - d.y * f.x), along = dot2(d, f);
    return across * v.edgeCos - along * v.edgeSin > margin + kFanSlack;
}

bool inConeAt(const Pilot::Sight::ConeView& v, const float* yawOrNull, Vec2 p, float margin) {
    // The fan's apex is where its enemy stands: on it is inside, without the fan.
    if (const Vec2 off = p - v.apex; len(off) < kStandingOnApex)
        return true;
    else if (len(off) > v.reach + margin || (!yawOrNull && outsideFan(v, off, margin)))
        return false;
    const Pilot::Sight::Cone& c = v.cone();
    const float yaw = yawOrNull ? *yawOrNull : c.yaw;
    Vec2 d = p - c.apex;
    float dist = len(d);
    if (dist < kStandingOnApex) return true;
    if (dist > c.radius + margin) return false;
    float rel = wrapPi(yawOf(d) - yaw);
    const Pilot::Sight::Cone::Rim& r = c.byAngle();
    if (outsideAngle(std::fabs(rel), r.halfAngle, margin, dist)) return false;
    // Rim distance at this angle, from the nearest drawn rays.
    float rim = c.radius;
    if (!r.angles.empty()) {
        auto it = std::lower_bound(r.angles.begin(), r.angles.end(), rel);
        size_t i = std::min(size_t(it - r.angles.begin()), r.angles.size() - 1);
        rim = r.dists[i];
        if (i > 0) rim = std::max(rim, r.dists[i - 1]);
    }
    return dist < rim + margin;
}

bool inCone(const Pilot::Sight::ConeView& v, Vec2 p, float margin) {
    return inConeAt(v, nullptr, p, margin);
}

// Is `to` inside an alerted enemy's cone `ahead` seconds on, turned after a hero running there
// from `from`.
bool inTurnedCone(const Pilot::Sight::ConeView& v, Vec2 from, Vec2 to, float ahead, float margin) {
    // On its apex inside, beyond its reach outside, however it turns (inConeAt's own first
    // tests): no turn worked out.
    if (float dist = len(to - v.apex); dist < kStandingOnApex)
        return true;
    else if (dist > v.reach + margin)
        return false;
    const Pilot::Sight::Cone& c = v.cone();
    const float dist = len(to - c.apex);
    if (dist >= kStandingOnApex && dist > c.radius + margin) return false;
    Vec2 mid = unit(unit(from - c.apex) + unit(to - c.apex));
    float yaw = c.yaw + wrapPi(yawOf(mid) - c.yaw) * (1 - std::exp(-kAimCatchUp * ahead));
    return inConeAt(v, &yaw, to, margin);
}

// Is `p` inside where a calm enemy's cone sweeps within `t` seconds: its body turns toward where
// it runs, the shorter way, while it moves on by `shift`.
bool inSweepBy(const Pilot::Sight::Enemy& e, const Pilot::Sight::ConeView& v, Vec2 p, Vec2 shift,
               float t, float margin) {
    if (len(e.velocity) < kMovingSpeed) return false;
    if (len(p - (v.apex + shift)) > v.reach + margin) return false;
    // The fan's middle lies within kFanSlack of its enemy's facing, as its rays do (see
    // outsideFan): a walk turned from the facing by less than kSweepMin, and that to spare,
    // sweeps nothing, and the fan is not read.
    if (v.edgeCos > 0 && std::fabs(e.walkTurn) < kSweepMin - kFanSlack) return false;
    const Pilot::Sight::Cone& c = v.cone();
    Vec2 d = p - (c.apex + shift);
    float dist = len(d);
    if (dist > c.radius + margin) return false;
    // The turn toward where it runs is the same for every point weighed against this reading.
    if (!c.sweep.read ||
        !(c.sweep.velocity.x == e.velocity.x && c.sweep.velocity.y == e.velocity.y)) {
        c.sweep.read = true;
        c.sweep.velocity = e.velocity;
        c.sweep.turn = wrapPi(yawOf(e.velocity) - c.yaw);
    }
    const float turn = c.sweep.turn;
    if (std::fabs(turn) < kSweepMin) return false;
    float swept = std::copysign(std::min(std::fabs(turn), kEnemyTurnRate * t), turn);
    // Angle from the swept arc [yaw, yaw + swept] to the bearing of p, either way round.
    float rel = wrapPi(yawOf(d) - c.yaw);
    float lo = std::min(0.f, swept), hi = std::max(0.f, swept);
    float off = rel < lo ? lo - rel : rel > hi ? rel - hi : 0.f;
    off = std::min(off, 2 * kPi - (hi - lo) - off);
    return withinAngle(off, c.halfAngle(), margin, std::max(dist, 0.1f));
}
bool inSweep(const Pilot::Sight::Enemy& e, const Pilot::Sight::ConeView& v, Vec2 p, float t,
             float margin) {
    return inSweepBy(e, v, p, e.velocity * t, t, margin);
}

// A cone as its drawn fan shows it: apex, middle yaw, half angle and rim.
Pilot::Sight::Cone readCone(const SceneObject& e, const Mesh& mesh) {
    Pilot::Sight::Cone cone;
    cone.apex = xz(e.position());
    const auto& v = mesh.vertices;
    const Mat4 toWorld = e.localToWorldMatrix();
    Vec2 first = unit(xz(toWorld.transformPoint(v[1])) - cone.apex),
         last = unit(xz(toWorld.transformPoint(v.back())) - cone.apex);
    Vec2 mid = len(first + last) < 1e-3f ? unit(xz(e.forward())) : unit(first + last);
    cone.yaw = yawOf(mid);
    cone.rim = std::make_shared<Pilot::Sight::Cone::Rim>();
    std::vector<Vec2>& offsets = cone.rim->offsets;
    offsets.reserve(v.size());
    for (size_t j = 1; j < v.size(); ++j) {
        Vec2 d = xz(toWorld.transformPoint(v[j])) - cone.apex;
        offsets.push_back(d);
        cone.radius = std::max(cone.radius, len(d));
    }
    return cone;
}

}  // namespace

const Pilot::Sight::Cone::Rim& Pilot::Sight::Cone::byAngle() const {
    Rim& r = *rim;
    if (r.sorted) return r;
    r.sorted = true;
    std::vector<std::pair<float, float>> drawn;
    drawn.reserve(r.offsets.size());
    for (Vec2 d : r.offsets) {
        float a = wrapPi(yawOf(d) - yaw);
        drawn.push_back({a, len(d)});
        r.halfAngle = std::max(r.halfAngle, std::fabs(a));
    }
    // The fan is drawn in turn order: all but a few edge points come sorted already.
    for (size_t j = 1; j < drawn.size(); ++j)
        for (size_t k = j; k > 0 && drawn[k] < drawn[k - 1]; --k) std::swap(drawn[k], drawn[k - 1]);
    r.angles.resize(drawn.size());
    r.dists.resize(drawn.size());
    for (size_t j = 0; j < drawn.size(); ++j) {
        r.angles[j] = drawn[j].first;
        r.dists[j] = drawn[j].second;
    }
    return r;
}

namespace {

// How far a straight run along `dir` from `from` goes before it enters a box, if it does
// within `reach`.
bool entersPiece(const Pilot::Sight::Piece& b, Vec2 from, Vec2 dir, float reach, float& entry) {
    Vec2 rel = from - b.centre;
    // A unit run that enters the box within `reach` starts within reach + around of its centre
    // (a hundredth to spare for rounding): most pieces are farther, and the slab test is spared.
    if (float far = b.around + reach * 1.01f + 0.01f; dot2(rel, rel) > far * far) return false;
    Vec2 o{dot2(rel, b.axisX), dot2(rel, b.axisZ)}, d{dot2(dir, b.axisX), dot2(dir, b.axisZ)};
    float tin = 0, tout = reach;
    for (int k = 0; k < 2; ++k) {
        float oo = k ? o.y : o.x, dd = k ? d.y : d.x, h = k ? b.halfZ : b.halfX;
        if (std::fabs(dd) < 1e-6f) {
            if (std::fabs(oo) > h) return false;
            continue;
        }
        float t1 = (-h - oo) / dd, t2 = (h - oo) / dd;
        if (t1 > t2) std::swap(t1, t2);
        tin = std::max(tin, t1);
        tout = std::min(tout, t2);
    }
    if (tin > tout || tin >= reach) return false;
    // Inside already: either a move is under way (and the heading waits for its end) or the run
    // came in while fading from a stand or a move, met the solid, and the move starts along the
    // heading as soon as it comes off it.
    entry = std::max(tin, 0.f);
    return true;
}

// What the closest pass to each enemy costs along a parkour move's carry (from `from` along
// `heading`, starting `ahead` seconds on), the enemies moving on as they are seen to.
float passCost(const Pilot::Sight& s, Vec2 from, Vec2 heading, float ahead) {
    float cost = 0;
    for (const auto& e : s.enemies) {
        Vec2 rel = e.pos + e.velocity * ahead - from;
        Vec2 rv = e.velocity - heading * (kMoveCarry / kMoveSeconds);
        float rv2 = dot2(rv, rv);
        float t = rv2 > 1e-6f ? clamp(-dot2(rel, rv) / rv2, 0.f, kMoveSeconds) : 0.f;
        float pass = len(rel + rv * t);
        if (pass > kPassKnocks && pass < kPassSeen) cost += kLandingCost;
    }
    return cost;
}

// readCone, from the last reading while nothing it reads has changed.
const Pilot::Sight::Cone& readKept(const SceneObject& e, const Mesh& mesh, KeptCone& kept) {
    const Vec3 position = e.position(), forward = e.forward();
    const Mat4 toWorld = e.localToWorldMatrix();
    const auto& v = mesh.vertices;
    const bool same = std::memcmp(&position, &kept.position, sizeof position) == 0 &&
                      std::memcmp(&forward, &kept.forward, sizeof forward) == 0 &&
                      std::memcmp(toWorld.m, kept.toWorld.m, sizeof toWorld.m) == 0 &&
                      v.size() == kept.vertices.size() &&
                      std::memcmp(v.data(), kept.vertices.data(), v.size() * sizeof(Vec3)) == 0;
    if (!same) {
        kept.position = position;
        kept.forward = forward;
        kept.toWorld = toWorld;
        kept.vertices = v;
        kept.cone = readCone(e, mesh);
    }
    return kept.cone;
}

}  // namespace

const Pilot::Sight::Cone& Pilot::Sight::ConeView::cone() const {
    if (!read) {
        fov->refreshViewMesh();
        read = &readKept(fov->object(), *fov->viewMesh, *kept);
        assert(read->radius <= reach);
    }
    return *read;
}

namespace {

// What the screen shows of the level this frame.
// The trigger boxes of the parkour pieces in the ground plane.
std::vector<Pilot::Sight::Piece> readPieces(Scene& level) {
    std::vector<Pilot::Sight::Piece> out;
    for (auto& o : level.objects()) {
        if (!o->activeInHierarchy() || o->tag.find("Parkour") == std::string::npos) continue;
        for (BoxCollider* box : o->getComponents<BoxCollider>()) {
            if (!box->isTrigger || !box->enabled()) continue;
            Vec3 size = box->scaledSize();
            Pilot::Sight::Piece piece;
            piece.centre = xz(o->localToWorld(box->center));
            piece.axisX = unit(xz(o->right()));
            piece.axisZ = unit(xz(o->forward()));
            piece.halfX = size.x * 0.5f;
            piece.halfZ = size.z * 0.5f;
            piece.around = std::sqrt(piece.halfX * piece.halfX + piece.halfZ * piece.halfZ);
            out.push_back(piece);
        }
    }
    return out;
}

void look(Scene& level, GameManager& gm, Pilot::Sight& s, std::map<const SceneObject*, Vec2>& shots,
          std::map<const SceneObject*, Vec2>& enemies, std::map<const FieldOfView*, KeptCone>& kept,
          float dt) {
    SceneObject& heroObj = *gm.Player;
    s.hero = xz(heroObj.position());
    s.heroY = heroObj.position().y;
    s.heroForward = unit(xz(heroObj.forward()));
    s.physics = &level.system<PhysicsWorld>();
    int barrier = layers::nameToLayer("Barrier"), tree = layers::nameToLayer("Tree");
    s.solidMask = layerBit(barrier >= 0 ? barrier : level_layers::Barrier) |
                  layerBit(tree >= 0 ? tree : level_layers::Tree);
    for (SceneObject* f : gm.allFloors())
        if (f) s.floors.push_back(xz(f->position()));
    s.findSides();

    // Enemies are seen by their drawn cones; a fallen enemy draws none.
    std::map<SceneObject*, size_t> byObject;
    std::map<const SceneObject*, Vec2> seenEnemies;
    for (FieldOfView* fov : level.findComponents<FieldOfView>()) {
        MeshRenderer* mr = fov->viewMeshFilter;
        if (!mr || !mr->live() || !fov->viewMesh || !fov->fanHasTriangles()) continue;
        SceneObject& e = fov->object();
        KeptCone& k = kept[fov];
        auto [it, fresh] = byObject.try_emplace(&e, s.enemies.size());
        if (fresh) {
            Pilot::Sight::Enemy en;
            en.id = &e;
            en.pos = xz(e.position());
            en.forward = unit(xz(e.forward()));
            if (auto was = enemies.find(&e); was != enemies.end() && dt > 0)
                en.velocity = (en.pos - was->second) * (1 / dt);
            en.walkTurn = wrapPi(yawOf(en.velocity) - yawOf(en.forward));
            seenEnemies[&e] = en.pos;
            if (auto* em = k.manager.get(e))
                en.alerted = em->PlayerFoundMark && em->PlayerFoundMark->activeInHierarchy();
            s.enemies.push_back(en);
        }
        // The rim is at most the sight radius from the apex, give or take the rounding of its
        // trip into the enemy's frame and back.
        const float edge = std::min(fov->viewAngle * 0.5f * kDegToRad + kFanSlack, kPi / 2);
        s.enemies[it->second].cones.push_back({xz(e.position()), fov->viewRadius + kRimRounding,
                                               fov, &k, unit(xz(e.forward())), std::cos(edge),
                                               std::sin(edge)});
    }
    enemies = std::move(seenEnemies);

    // Shots fly free, unparented.
    std::map<const SceneObject*, Vec2> seenShots;
    for (const auto& root : level.objects()) {
        SceneObject* o = root.get();
        if (o->parent() || !o->activeInHierarchy() || o->dying() ||
            o->name.find("Bullet") == std::string::npos)
            continue;
        Vec2 p = xz(o->position());
        Vec2 vel;
        if (auto it = shots.find(o); it != shots.end() && dt > 0)
            vel = (p - it->second) * (1 / dt);
        else
            vel = unit(xz(o->forward())) * kStraightShotSpeed;
        seenShots[o] = p;
        s.bullets.push_back({p, vel});
    }
    shots = std::move(seenShots);
    for (bomb* b : level.findComponents<bomb>())
        s.bombs.push_back(
            {xz(b->object().position()), b->BombCircle && b->BombCircle->activeInHierarchy()});
}

}  // namespace

void Pilot::steer(Scene& level) {
    auto* gm = level.mainCameraComponent<GameManager>();
    if (!gm || !gm->Player) return;
    float dt = engine_.time.frameTime();
    Sight s;
    look(level, *gm, s, memory_->bulletLast, memory_->enemyLast, memory_->cones, dt);
    if (!memory_->piecesRead) {
        memory_->pieces = readPieces(level);
        memory_->piecesRead = true;
    }
    // A piece no run of this frame can reach is left out of every test: plans run no faster
    // than kHeroSpeed to the horizon (a carry neither), and a run meets a piece from no farther
    // than its step and the box's half diagonal (see entersPiece); a unit spare.
    s.pieces.reserve(memory_->pieces.size());
    for (const auto& piece : memory_->pieces)
        if (len(piece.centre - s.hero) <=
            kHeroSpeed * (kPlanHorizon + kPlanStep) + piece.around + 1)
            s.pieces.push_back(piece);
    s.findReach();
    if (s.enemies.empty()) {
        letGo();
        return;
    }
    // Every probe of this frame's choice starts at the hero, within the probe's reach.
    const Vec3 probeFrom{s.hero.x, s.heroY + kWallProbeHeight, s.hero.y};
    walls_->gatherAround(*s.physics, probeFrom, kWallProbe + 0.01f, probeFrom.y - 0.01f,
                         probeFrom.y + 0.01f, s.solidMask);
    s.walls = walls_.get();
    bool stop = false;
    Vec2 dir = choose(s, stop);
    walls_->clear();
    unstick(s.hero, dir, stop);
    ranLast_ = !stop;
    lastRun_ = dir;
    if (stop) {
        waitSeconds_ += dt;
        letGo();
        return;
    }
    // A run that starts after a wait lasts a while: a press that lifts on the next frame
    // moves nobody.
    if (waitSeconds_ > 0) runSeconds_ = kRunAfterWait;
    waitSeconds_ = 0;
    runSeconds_ = std::max(0.f, runSeconds_ - dt);
    drag(dir);
}

// Pressing without moving for a while means something solid is in the way: step aside.
void Pilot::unstick(Vec2 hero, Vec2& dir, bool& stop) {
    float dt = engine_.time.frameTime();
    float moved = len(hero - lastHero_);
    lastHero_ = hero;
    if (holding_ && moved < kStillFraction * kHeroSpeed * dt)
        stillSeconds_ += dt;
    else
        stillSeconds_ = 0;
    if (stillSeconds_ > kStillSeconds) {
        escapeSeconds_ = kEscapeSeconds;
        escapeDir_ = Vec2{-dir.y, dir.x} * (engine_.time.frameCount() % 2 ? -1.f : 1.f);
        stillSeconds_ = 0;
    }
    if (escapeSeconds_ > 0) {
        escapeSeconds_ -= dt;
        dir = escapeDir_;
        stop = false;
    }
}

// Drag from a fixed touch-down point: screen up is world +z, and the pointer counts y down.
void Pilot::drag(Vec2 dir) {
    Vec2 screen = engine_.screenSize;
    if (!holding_) {
        anchor_ = {screen.x * kAnchorX, screen.y * kAnchorY};
        engine_.pointer.press(anchor_);
        holding_ = true;
        return;
    }
    float reach = std::min(screen.x, screen.y) * kReach;
    engine_.pointer.moveTo({anchor_.x + dir.x * reach, anchor_.y - dir.y * reach});
}

Vec2 Pilot::choose(const Sight& s, bool& stop) {
    Plan p;
    p.heroFloor = s.floorOf(s.hero);
    pickTarget(s, p);
    followCrossing(s, p);
    approach(s, p);
    holdAtStart(p);
    dareAfterNoKill(s, p);
    if (trace && engine_.time.frameCount() % 6 == 0) traceLine(s, p);
    if (trace) traceAlerts(s, p);
    return bestHeading(s, p, stop);
}

namespace {

// The way to a point: through a point of each shared edge along the chain.
Vec2 wayTo(const Pilot::Sight& s, int heroFloor, Vec2 from, Vec2 target, int crossing,
           float& pathLength) {
    int tf = s.floorOf(target);
    pathLength = len(target - from);
    if (heroFloor < 0 || tf < 0 || tf == heroFloor) return target;
    int step = tf > heroFloor ? 1 : -1;
    Vec2 a = s.floors[size_t(heroFloor)], b = s.floors[size_t(heroFloor + step)];
    constexpr int kShiftCount = int(sizeof kCrossShifts / sizeof kCrossShifts[0]);
    Vec2 across = unit(b - a), along{-across.y, across.x};
    Vec2 edge = (a + b) * 0.5f + along * kCrossShifts[crossing % kShiftCount];
    pathLength = len(edge - from) + float(std::abs(tf - heroFloor)) * kFloorHop;
    return edge + across * kCrossThrough;
}

}  // namespace

// The nearest standing enemy by the way there, preferring one whose back is turned.
void Pilot::pickTarget(const Sight& s, Plan& p) const {
    float best = 1e9f;
    for (const auto& e : s.enemies) {
        float path = 0;
        Vec2 way = wayTo(s, p.heroFloor, s.hero, e.pos, crossing_, path);
        float facing = dot2(e.forward, unit(s.hero - e.pos));  // 1: looking at the hero
        float score =
            path + (facing > kFacingDot ? kFacingScore : 0) + (e.alerted ? kAlertedScore : 0);
        if (score < best) {
            best = score;
            p.target = &e;
            p.goal = way;
        }
    }
    p.distance = len(p.target->pos - s.hero);
    p.sameFloor = p.heroFloor < 0 || s.floorOf(p.target->pos) == p.heroFloor;
}

// A crossing point that gives no headway for a while gives way to the next one along the edge.
void Pilot::followCrossing(const Sight&, Plan& p) {
    if (p.sameFloor || p.heroFloor != crossingFloor_) {
        crossingFloor_ = p.heroFloor;
        crossBest_ = p.distance;
        crossStall_ = 0;
    } else if (p.distance < crossBest_ - kCrossGain) {
        crossBest_ = p.distance;
        crossStall_ = 0;
    } else if ((crossStall_ += engine_.time.frameTime()) > kCrossStallSeconds) {
        ++crossing_;  // takes effect from the next frame's choice
        crossBest_ = p.distance;
        crossStall_ = 0;
    }
}

// The heading wanted before dangers: straight in when close enough, round a watching target,
// or to its flank.
void Pilot::approach(const Sight& s, Plan& p) {
    const Sight::Enemy& t = *p.target;
    if (!t.alerted || len(t.pos - lastTarget_) > kRetargetJump) {
        bestDistance_ = p.distance;
        noHeadway_ = circling_ = 0;
        closest_ = p.distance;
        push_ = 0;
    }
    lastTarget_ = t.pos;
    p.want = unit(p.goal - s.hero);
    p.offAxis = angleBetween(Vec3{t.forward.x, 0, t.forward.y},
                             Vec3{s.hero.x - t.pos.x, 0, s.hero.y - t.pos.y});
    p.commit =
        p.sameFloor &&
        (p.distance < kCommitClose || (p.distance < kCommitSide && p.offAxis > kCommitSideAngle) ||
         (!t.alerted && p.distance < kCommitUnseen && p.offAxis > kCommitUnseenAngle));
    // A run begun at a calm target goes on while the hero stays off its cone: turning away to
    // its flank then loiters beside it, where its next turn finds the hero.
    if (!p.commit && committedTo_ == t.id && !t.alerted && p.sameFloor &&
        p.distance < kCommitHoldDistance && p.offAxis > kCommitHoldAngle)
        p.commit = true;
    committedTo_ = p.commit ? t.id : nullptr;
    if (p.sameFloor && t.alerted) {
        circleIn(s, p);
    } else if (p.commit) {
        // From the side and close: faster than it can turn. Lead a moving target.
        p.want = unit(t.pos + t.velocity * (p.distance / kHeroSpeed) - s.hero);
    } else if (p.sameFloor) {
        // Come in from its side, square to where it looks, so the last stretch stays out of
        // the cone; right behind it, straight in.
        Vec2 toHero = unit(s.hero - t.pos);
        Vec2 side{-t.forward.y, t.forward.x};
        float sgn = dot2(side, toHero) >= 0 ? 1.f : -1.f;
        orbitSide_ = -sgn;
        Vec2 g = dot2(t.forward, toHero) < kBehindDot
                     ? t.pos
                     : t.pos + side * (sgn * kFlankSide) - t.forward * kFlankBack;
        if (len(g - s.hero) < kFlankArrived) g = t.pos;
        p.want = unit(g - s.hero);
    }
}

// When a level starts every enemy sets off at once and its cone sweeps round: a hero that runs in
// then meets those sweeps, so it stands while they settle, unless one comes its way.
void Pilot::holdAtStart(Plan& p) {
    playSeconds_ += engine_.time.frameTime();
    if (playSeconds_ < kStartHold) p.hold = true;
}

// A long time without a kill (an enemy fallen, its cone gone) makes the pilot bold whatever it
// is doing, so no caution holds it for ever.
void Pilot::dareAfterNoKill(const Sight& s, Plan& p) {
    if (int(s.enemies.size()) < standing_) noKill_ = 0;
    standing_ = int(s.enemies.size());
    noKill_ += engine_.time.frameTime();
    p.bold = std::max(p.bold, clamp((noKill_ - kDareAfter) / kDareRamp, 0.f, 1.f));
    // Longer still: straight at the target on the same floor, come what may.
    if (noKill_ > kRushAfter && p.sameFloor) {
        p.commit = true;
        p.want = unit(p.target->pos - s.hero);
    }
    // A stand-off that has lasted this long ends only by going through: a lost try at least
    // gives the next one its chance.
    p.allIn = noKill_ > kAllInAfter;
}

// An alerted enemy turns after the hero with a lag: a hero circling it keeps ahead of its aim
// by about (circling rate) / kAimCatchUp. Spiral in keeping a lead of kLeadWanted, on its
// right where its gun does not start; without headway for a while, harder in and bolder.
void Pilot::circleIn(const Sight& s, Plan& p) {
    float dt = engine_.time.frameTime();
    const Sight::Enemy& t = *p.target;
    // Headway since the circling began.
    if (p.distance < closest_ - kHeadwayGain) {
        closest_ = p.distance;
        circling_ = 0;
    } else {
        circling_ += dt;
    }
    if (p.distance < bestDistance_ - kHeadwayGain) {
        bestDistance_ = p.distance;
        noHeadway_ = 0;
    } else if ((noHeadway_ += dt) > kHeadwaySeconds) {
        noHeadway_ = 0;
        bestDistance_ = p.distance;
        push_ = std::min(push_ + kPushStep, kPushMax);
    }
    p.bold = clamp((circling_ - kBoldAfter) / kBoldRamp, 0.f, 1.f);
    if (p.distance < kKickReach) {
        p.commit = true;
        p.want = unit(t.pos + t.velocity * (p.distance / kHeroSpeed) - s.hero);
        return;
    }
    p.spiral = true;
    // Where the hero stands round it, from its aim: positive clockwise (its right).
    float bearing = wrapPi(yawOf(s.hero - t.pos) - yawOf(t.forward));
    float reach = 0, half = 0;
    for (const auto& v : t.cones) {
        const Sight::Cone& c = v.cone();
        reach = std::max(reach, c.radius);
        half = std::max(half, c.halfAngle());
    }
    auto spiral = [&](float side) {
        float lead = side * bearing, r = p.distance;
        float around = clamp(r * (kLeadWanted + kLeadGain * (kLeadWanted - lead)), 0.f, kHeroSpeed);
        if (r > reach + kRimMargin || lead > half)
            around = std::min(around, kHeroSpeed * std::sqrt(1 - kSpiralMinIn * kSpiralMinIn));
        float in = std::sqrt(std::max(0.f, kHeroSpeed * kHeroSpeed - around * around));
        in += push_ * kHeroSpeed;
        // Inside its aim (or nearly), first out sideways: closing in there meets its shots. A
        // bold pilot goes in at a slant all the same.
        if (lead < half + kLeadSafe) {
            around = kHeroSpeed * (1 - kBoldSlant * p.bold);
            in = std::sqrt(kHeroSpeed * kHeroSpeed - around * around);
        }
        Vec2 radial = unit(t.pos - s.hero);
        Vec2 tangent{-radial.y, radial.x};
        return unit(tangent * (side * around) + radial * in);
    };
    sideSeconds_ += dt;
    if (orbitSide_ > 0 && bearing < -kRightSlack) orbitSide_ = -1;
    if (orbitSide_ < 0 && bearing > 0) orbitSide_ = 1;
    // Near its line of sight either way round is as short: the one with room (no edge, wall
    // or shot in the way), by its right when alike.
    if (std::fabs(bearing) < half) {
        float kept =
            headingCost(s, p, spiral(orbitSide_), kHeroSpeed) + (orbitSide_ < 0 ? kLeftCost : 0);
        float other =
            headingCost(s, p, spiral(-orbitSide_), kHeroSpeed) + (orbitSide_ > 0 ? kLeftCost : 0);
        // A way round once taken is kept a while: flipping with every passing shot leaves the
        // hero dithering on the spot in front of the stream.
        if (other + kSideHysteresis < kept && sideSeconds_ > kSideDwell) {
            orbitSide_ = -orbitSide_;
            sideSeconds_ = 0;
        }
    }
    p.want = spiral(orbitSide_);
}

// Cost of running along `heading` (or standing, speed 0): cones ahead (wider for enemies that
// watch the hero, as they turn after it), shots closing in, bombs, parkour landings, walls and
// floor edges.
float Pilot::headingCost(const Sight& s, const Plan& p, Vec2 heading, float speed) const {
    float cost = 0;
    Vec2 v = heading * speed;
    // Walls: close ahead, the hero slides along them, so that is where it will be.
    RaycastHit hit;
    Vec3 from{s.hero.x, s.heroY + kWallProbeHeight, s.hero.y};
    if (speed > 0 && s.walls &&
        s.walls->raycast(from, {heading.x, 0, heading.y}, kWallProbe, &hit, s.solidMask)) {
        Vec2 n = unit(xz(hit.normal));
        if (hit.distance < kWallNear) v = (heading - n * dot2(heading, n)) * speed;
        cost += kWallCost * (1 - len(v) / speed);
    }
    // A run at the target ends in a kick where it stands: beyond that it is never reached, so
    // the floor's edge behind the target does not turn the run away.
    float kickAt = p.commit && speed > 0 ? std::max(0.f, p.distance - kKickReach) / speed : 1e9f;
    for (float t : kLookAhead) {
        bool beyond = t > kickAt;
        Vec2 ahead = s.hero + v * std::min(t, kickAt), at = s.keptOn(s.hero, ahead);
        for (const auto& e : s.enemies) {
            if (!s.nearAhead[size_t(&e - s.enemies.data())]) continue;
            if (&e == p.target && p.commit) continue;
            float margin = e.alerted ? kConeMarginAlerted : kConeMarginCalm;
            float weight = &e == p.target ? 1 - p.bold : 1;
            // The target's sweep is left to the approach: counting it keeps the hero off.
            bool sweeps = !e.alerted && &e != p.target;
            for (const auto& cone : e.cones) {
                bool seen =
                    &e == p.target && p.spiral
                        ? inTurnedCone(cone, s.hero, at, t, kSpiralConeMargin)
                        : inCone(cone, at, margin) || (sweeps && inSweep(e, cone, at, t, margin));
                if (seen) cost += weight * kConeCost / (1 + t * kConeFade);
            }
        }
        if (float room = s.clearance(ahead); room < kEdgeBand && !beyond)
            cost += kEdgeCost * (1 - room / kEdgeBand);
        for (const auto& b : s.bombs) {
            float d = len(b.pos - at);
            if (b.armed ? d < kBlastRadius + kBlastMargin : d < kBombTouch)
                cost += b.armed ? kBlastCost : kBombTouchCost;
        }
    }
    // Closest approach of each shot within the horizon, both moving straight: a slow shot seen
    // late cannot be outrun, so it is dodged early.
    Vec2 kept = (s.keptOn(s.hero, s.hero + v * kSideWindow) - s.hero) * (1 / kSideWindow);
    for (const auto& b : s.bullets) {
        Vec2 rel = b.pos - s.hero, rv = b.vel - kept;
        float rv2 = dot2(rv, rv);
        float t = rv2 > 1e-6f ? clamp(-dot2(rel, rv) / rv2, 0.f, kShotHorizon) : 0.f;
        float miss = kShotMiss + (kShotHit - kShotMiss) * p.bold;
        if (len(rel + rv * t) < miss) cost += kShotCost * (kShotHorizon + kShotSlack - t);
    }
    if (speed <= 0) return cost;
    // The first piece met starts the move.
    float first = speed * kLookAhead[2];
    bool meets = false;
    for (const auto& piece : s.pieces) {
        float entry = 0;
        if (entersPiece(piece, s.hero, heading, first, entry)) {
            first = entry;
            meets = true;
        }
    }
    // A bold pilot takes a risky move rather than none.
    if (meets)
        cost += (1 - p.bold) * carriedCost(s, p, s.hero + heading * first, heading, first / speed);
    return cost;
}

// A parkour move carries the hero kMoveCarry straight on from where it enters the piece, unable
// to turn or stop: every stretch of it that a cone will hold then, or a shot will cross, costs.
float Pilot::carriedCost(const Sight& s, const Plan& p, Vec2 from, Vec2 heading,
                         float ahead) const {
    // A run at the target that meets it on the way is a kick, not a danger.
    if (p.commit) {
        Vec2 rel = p.target->pos - from;
        float along = clamp(dot2(rel, heading), 0.f, kMoveCarry);
        if (len(rel - heading * along) < kMoveKicks) return 0;
    }
    float cost = 0;
    for (int k = 1; k <= kMoveSamples; ++k) {
        float share = float(k) / float(kMoveSamples);
        Vec2 at = from + heading * (kMoveCarry * share);
        float t = ahead + kMoveSeconds * share;
        for (const auto& e : s.enemies) {
            if (!s.nearCarry[size_t(&e - s.enemies.data())]) continue;
            float margin = e.alerted ? kSpiralConeMargin : kConeMarginCalmRough + kMoveDrift * t;
            for (const auto& cone : e.cones) {
                // A calm cone sweeps on toward where its enemy runs while the hero is carried.
                bool seen = e.alerted ? inTurnedCone(cone, s.hero, at, t, margin)
                                      : inCone(cone, at, margin) || inSweep(e, cone, at, t, margin);
                if (seen) cost += kLandingCost;
            }
        }
        for (const auto& b : s.bullets)
            if (len(b.pos + b.vel * t - at) < kShotMissRough) cost += kLandingCost;
    }
    // Close by, any enemy can turn to the hero before the move is over.
    return cost + passCost(s, from, heading, ahead);
}

namespace {

// Where an enemy is seen to be going `t` seconds on: its walk carried on a while, within the
// ground it roams.
Vec2 enemyAt(const Pilot::Sight& s, const Pilot::Sight::Enemy& e, float t) {
    Vec2 at = e.pos + e.velocity * std::min(t, kTrustSeconds);
    int f = s.floorOf(e.pos);
    if (f < 0) return at;
    Vec2 c = s.floors[size_t(f)];
    at.x = clamp(at.x, std::min(e.pos.x, c.x - kRoamHalfX), std::max(e.pos.x, c.x + kRoamHalfX));
    at.y = clamp(at.y, std::min(e.pos.y, c.y - kRoamHalfZ), std::max(e.pos.y, c.y + kRoamHalfZ));
    return at;
}

// Nearest the origin of the straight path from a to b.
float closestToOrigin(Vec2 a, Vec2 b) {
    Vec2 d = b - a;
    float d2 = dot2(d, d);
    float u = d2 > 1e-9f ? clamp(-dot2(a, d) / d2, 0.f, 1.f) : 0.f;
    return len(a + d * u);
}

}  // namespace

// Headings around the wanted one, and standing still, by their cost.
Vec2 Pilot::bestHeading(const Sight& s, const Plan& p, bool& stop) const {
    stop = false;
    if (p.allIn) return p.want;
    Vec2 best = p.want;
    float bestCost = 1e9f;
    // Under fire, a dodge once begun is kept: turning back with every shot crosses the stream
    // again and again while the gun's aim catches up.
    bool underFire = false;
    for (const auto& b : s.bullets) underFire = underFire || len(b.pos - s.hero) < kUnderFire;
    float keep = underFire && ranLast_ ? kKeepDodge : 0;
    // The headings' own costs first, then their plans cheapest first: no plan can cost less than
    // `least` (the way left after running straight at the goal), so the rest can be skipped.
    struct Option {
        Vec2 heading;
        float speed, cost;
    };
    std::array<Option, kHeadingSteps + 2> options;
    size_t count = 0;
    for (int k = 0; k <= kHeadingSteps; ++k) {
        float deg = (k % 2 ? 1.f : -1.f) * float((k + 1) / 2) * kHeadingStep;
        Vec2 c = rotate(p.want, deg);
        options[count++] = {c, kHeroSpeed,
                            headingCost(s, p, c, kHeroSpeed) + std::fabs(deg) * kTurnCost +
                                keep * (1 - dot2(c, lastRun_)) * 0.5f};
    }
    // Holding, the plans are not asked: stand unless a heading beats standing.
    if (p.hold) {
        for (size_t i = 0; i < count; ++i)
            if (options[i].cost < bestCost) {
                bestCost = options[i].cost;
                best = options[i].heading;
            }
        stop = headingCost(s, p, p.want, 0) <= bestCost;
        return best;
    }
    const bool mayStand = runSeconds_ <= 0 && p.bold <= 0;
    if (mayStand)
        options[count++] = {
            p.want, 0, headingCost(s, p, p.want, 0) + kStandCost + waitSeconds_ * kStandGrowth};
    std::stable_sort(options.begin(), options.begin() + long(count),
                     [](const Option& a, const Option& b) { return a.cost < b.cost; });
    float way = 0;
    if (!p.spiral) wayTo(s, p.heroFloor, s.hero, p.target->pos, crossing_, way);
    // Where each enemy is at each step of a plan, the same for every plan.
    const size_t steps = size_t(kPlanHorizon / kPlanStep + 0.5f) + 1;
    ahead_.resize((steps + 1) * s.enemies.size());
    for (size_t k = 0; k <= steps; ++k)
        for (size_t i = 0; i < s.enemies.size(); ++i)
            ahead_[k * s.enemies.size() + i] = enemyAt(s, s.enemies[i], float(k) * kPlanStep);
    const float least = kPlanWeight * kPlanWay * std::max(0.f, way - kHeroSpeed * kPlanHorizon);
    bool standBest = false;
    for (size_t i = 0; i < count; ++i) {
        const Option& o = options[i];
        if (o.cost + least >= bestCost) break;
        float cost = o.cost + kPlanWeight * planCost(s, p, o.heading, o.speed,
                                                     (bestCost - o.cost) / kPlanWeight);
        if (cost < bestCost) {
            bestCost = cost;
            best = o.heading;
            standBest = o.speed <= 0;
        }
    }
    if (standBest) {
        stop = true;
        // The run to come, if the wait is cut short.
        float runBest = 1e9f;
        for (size_t i = 0; i < count; ++i)
            if (options[i].speed > 0 && options[i].cost < runBest) {
                runBest = options[i].cost;
                best = options[i].heading;
            }
    }
    return best;
}

struct Pilot::Roll {
    Vec2 pos;
    float carryLeft = 0;  // seconds of a parkour move still to go
    Vec2 carryDir;
    int piece = -1;       // the piece the last move started in
    float killedAt = -1;  // when the target fell, if it did
    float cost = 0;
    // Per alerted enemy (by index; a level has a few on each of at most 8 floors): the yaw its
    // aim has turned to.
    std::array<float, 32> aim{};
};

// Where the rolled-out hero heads from `pos`: the next crossing, the target's flank, or the
// target itself, as the approach would choose there.
Vec2 Pilot::rollGoal(const Sight& s, const Plan& p, Vec2 pos, float t) const {
    const Sight::Enemy& e = *p.target;
    const size_t n = s.enemies.size(), k = size_t(t / kPlanStep + 0.5f);
    Vec2 tp = ahead_[k * n + size_t(&e - s.enemies.data())];
    int f = s.floorOf(pos), tf = s.floorOf(tp);
    float path = 0;
    if (f >= 0 && tf >= 0 && f != tf) return wayTo(s, f, pos, tp, crossing_, path);
    if (p.commit || e.alerted) return tp;
    Vec2 toHero = unit(pos - tp);
    Vec2 side{-e.forward.y, e.forward.x};
    float sgn = dot2(side, toHero) >= 0 ? 1.f : -1.f;
    if (dot2(e.forward, toHero) < kBehindDot) return tp;
    Vec2 g = tp + side * (sgn * kFlankSide) - e.forward * kFlankBack;
    return len(g - pos) < kFlankArrived ? tp : g;
}

float Pilot::wayLeft(const Sight& s, const Plan& p, const Roll& r) const {
    if (r.killedAt >= 0 || p.spiral) return 0;
    Vec2 tp = enemyAt(s, *p.target, kPlanHorizon);  // seen from the horizon's end
    float path = 0;
    int f = s.floorOf(r.pos);
    wayTo(s, f >= 0 ? f : p.heroFloor, r.pos, tp, crossing_, path);
    return path;
}

// One step of a rolled-out plan: the hero runs (or is carried) on, and what it then meets
// costs.
void Pilot::rollStep(const Sight& s, const Plan& p, Roll& r, Vec2 dir, float speed,
                     float t0) const {
    const float t = t0 + kPlanStep;
    if (r.killedAt >= 0) return;
    const Vec2 from = r.pos;
    constexpr float kCarrySpeed = kMoveCarry / kMoveSeconds;
    if (r.carryLeft > 0) {
        float used = std::min(kPlanStep, r.carryLeft);
        r.pos = r.pos + r.carryDir * (kCarrySpeed * used);
        r.carryLeft -= used;
    } else if (speed > 0) {
        float step = speed * kPlanStep, first = step, entry = 0;
        int hit = -1;
        for (size_t i = 0; i < s.pieces.size(); ++i)
            if (int(i) != r.piece && entersPiece(s.pieces[i], r.pos, dir, first, entry)) {
                first = entry;
                hit = int(i);
            }
        if (hit >= 0) {
            float rest = kPlanStep - first / speed;
            r.pos = r.pos + dir * (first + kCarrySpeed * rest);
            r.carryLeft = kMoveSeconds - rest;
            r.carryDir = dir;
            r.piece = hit;
        } else {
            r.pos = s.keptOn(r.pos, r.pos + dir * step);
        }
    }
    const Sight::Enemy& target = *p.target;
    const size_t n = s.enemies.size(), k = size_t(t0 / kPlanStep + 0.5f) + 1;
    const Vec2* at = &ahead_[k * n];  // where each enemy is by the step's end
    if (Vec2 tp = at[size_t(&target - s.enemies.data())];
        closestToOrigin(from - tp, r.pos - tp) < kPlanKill)
        r.killedAt = t;  // what else meets the hero there still counts
    const float w = kPlanStep / (1 + kPlanFade * t);
    float cost = 0;
    const float aimStep = 1 - std::exp(-kAimCatchUp * kPlanStep);
    for (size_t i = 0; i < n; ++i) {
        if (!s.nearPlan[i]) continue;
        const Sight::Enemy& e = s.enemies[i];
        const bool isTarget = &e == &target;
        if (isTarget && (p.commit || p.spiral || r.killedAt >= 0)) continue;
        const float weight = isTarget ? 1 - p.bold : 1;
        if (e.alerted) {
            // It stands and turns after the hero, closing a share of the angle left each step.
            if (i >= r.aim.size()) continue;
            float& aim = r.aim[i];
            aim += wrapPi(yawOf(r.pos - e.pos) - aim) * aimStep;
            const float turn = wrapPi(aim - yawOf(e.forward));
            const float margin = kPlanAimMargin + kPlanAimDrift * t;
            for (const auto& v : e.cones) {
                if (float d = len(r.pos - v.apex); d >= kStandingOnApex && d > v.reach + margin)
                    continue;
                const float yaw = v.cone().yaw + turn;
                if (inConeAt(v, &yaw, r.pos, margin)) cost += weight * kPlanCone;
            }
        } else {
            const Vec2 shift = at[i] - e.pos;
            const Vec2 q = r.pos - shift;  // the point against the cone moved back
            // The target's own turns are left to the approach, as in the heading costs.
            const float margin = kConeMarginCalmRough + (isTarget ? 0 : kPlanDrift * t);
            for (const auto& v : e.cones)
                if (inCone(v, q, margin) ||
                    (!isTarget &&
                     inSweepBy(e, v, r.pos, shift, std::min(t, kTrustSeconds), margin)))
                    cost += weight * kPlanCone;
        }
    }
    for (const auto& b : s.bullets) {
        Vec2 a = b.pos + b.vel * t0 - from, c = b.pos + b.vel * t - r.pos;
        if (closestToOrigin(a, c) < kShotMissRough) cost += kPlanShot;
    }
    for (const auto& b : s.bombs) {
        float d = len(b.pos - r.pos);
        if (b.armed ? d < kBlastRadius + kBlastMargin : d < kBombTouch)
            cost += b.armed ? kPlanBlast : kBombTouchCost;
    }
    r.cost += cost * w;
}

// The cheapest plan whose first leg runs along `heading` at `speed` (0: stands): that leg held
// to the horizon, or left after one of kLegSeconds for the way to the goal. Plans dearer than
// `bound` are given up.
float Pilot::planCost(const Sight& s, const Plan& p, Vec2 heading, float speed, float bound) const {
    constexpr int kSteps = int(kPlanHorizon / kPlanStep + 0.5f);
    constexpr int kLegs = int(sizeof kLegSeconds / sizeof kLegSeconds[0]);
    Roll r;
    r.pos = s.hero;
    for (size_t i = 0; i < s.enemies.size() && i < r.aim.size(); ++i)
        r.aim[i] = yawOf(s.enemies[i].forward);
    std::array<Roll, kLegs> legs;
    std::array<int, kLegs> legAt;
    for (int k = 0; k < kLegs; ++k) legAt[size_t(k)] = int(kLegSeconds[k] / kPlanStep + 0.5f);
    for (int k = 0; k < kSteps; ++k) {
        for (int l = 0; l < kLegs; ++l)
            if (legAt[size_t(l)] == k) legs[size_t(l)] = r;
        rollStep(s, p, r, heading, speed, float(k) * kPlanStep);
    }
    float best = r.cost + kPlanWay * wayLeft(s, p, r);
    for (int l = 0; l < kLegs; ++l) {
        Roll q = legs[size_t(l)];
        for (int k = legAt[size_t(l)]; k < kSteps && q.cost < std::min(best, bound); ++k) {
            float t0 = float(k) * kPlanStep;
            Vec2 dir = p.spiral ? p.want : unit(rollGoal(s, p, q.pos, t0) - q.pos);
            rollStep(s, p, q, dir, kHeroSpeed, t0);
        }
        best = std::min(best, q.cost + kPlanWay * wayLeft(s, p, q));
    }
    return best;
}

// The moment each enemy's mark shows, and how the hero stood to it then.
void Pilot::traceAlerts(const Sight& s, const Plan& p) const {
    for (const auto& e : s.enemies) {
        bool& was = memory_->alertedLast[e.id];
        if (e.alerted && !was) {
            Vec2 d = s.hero - e.pos;
            float off = angleBetween(Vec3{e.forward.x, 0, e.forward.y}, Vec3{d.x, 0, d.y});
            std::fprintf(stderr,
                         "alert t=%.2f enemy=(%.1f,%.1f) d=%.2f off=%.0f speed=%.2f target=%d "
                         "commit=%d\n",
                         engine_.time.gameTime(), e.pos.x, e.pos.y, len(d), off, len(e.velocity),
                         int(&e == p.target), int(p.commit));
        }
        was = e.alerted;
    }
}

void Pilot::traceLine(const Sight& s, const Plan& p) const {
    float nearestShot = 99;
    Vec2 shotAt, shotVel;
    for (const auto& b : s.bullets)
        if (len(b.pos - s.hero) < nearestShot) {
            nearestShot = len(b.pos - s.hero);
            shotAt = b.pos - s.hero;
            shotVel = b.vel;
        }
    int alerted = 0;
    for (const auto& e : s.enemies) alerted += e.alerted;
    int inCones = 0;
    for (const auto& e : s.enemies)
        for (const auto& cone : e.cones) inCones += inCone(cone, s.hero, 0);
    std::string bombs;
    for (const auto& b : s.bombs) bombs += b.armed ? "A" : "i";
    const Vec2 t = p.target->pos;
    std::fprintf(stderr,
                 "t=%.2f hero=(%.1f,%.1f) floor=%d target=(%.1f,%.1f) d=%.1f alerted=%d "
                 "commit=%d want=(%.2f,%.2f) bullet=%.2f at (%.1f,%.1f) v (%.1f,%.1f) cones=%d "
                 "alerted=%d/%d bombs=%s\n",
                 engine_.time.gameTime(), s.hero.x, s.hero.y, p.heroFloor, t.x, t.y, p.distance,
                 int(p.target->alerted), int(p.commit), p.want.x, p.want.y, nearestShot, shotAt.x,
                 shotAt.y, shotVel.x, shotVel.y, inCones, alerted, int(s.enemies.size()),
                 bombs.c_str());
}

}  // namespace kr::app
