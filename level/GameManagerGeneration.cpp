// The level's layout from its number alone: the floor chain, the trees around every floor, the
// enemies, the parkour pieces and bridges, and the two navigation surfaces.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/floor_size.h"
#include "common/game_services.h"
#include "core/settings_keys.h"
#include "core/wiring.h"
#include "enemies/EnemyManager.h"
#include "engine/navigation/nav_surface.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "level/level_layout.h"
#include "objects/FloorManager.h"
#include "objects/TreeScript.h"

namespace kr {

namespace {

bool contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

void setYaw(SceneObject& o, float yaw) {
    // Pitch and roll stay as the template set them; only the yaw is replaced.
    Vec3 e = o.eulerAngles();
    e.y = yaw;
    o.setEulerAngles(e);
}

// The turn is absolute, not added to the last one, and it carries every child parented so far. A
// piece placed while the centre stood at angle a therefore ends up moved round the centre by the
// final angle minus a.
void turnCentre(SceneObject& centre, float degrees) { centre.setEulerAngles({0, degrees, 0}); }

// Trades the material colours of the renderers on children 0 and 1; each gets its own copy.
void swapTreeColours(SceneObject& tree) {
    auto* a = tree.child(0) ? tree.child(0)->getComponent<MeshRenderer>() : nullptr;
    auto* b = tree.child(1) ? tree.child(1)->getComponent<MeshRenderer>() : nullptr;
    // With either renderer absent the tree keeps its own colours.
    if (!a || !b) return;
    Color ca = a->material().color;
    a->material().color = b->material().color;
    b->material().color = ca;
}

// Moves every child of the centre under `holder`, keeping world placements, then removes it.
template <class F>
void releaseCentre(SceneObject& centre, SceneObject* holder, F&& beforeMove) {
    // Reparenting takes child 0 off this list, so the loop keeps asking for child 0 until none is
    // left. The centre must be empty before it is destroyed, since the pieces have to outlive it.
    while (centre.childCount() > 0) {
        SceneObject* c = centre.child(0);
        beforeMove(*c);
        c->setParent(holder, true);
    }
    centre.destroy();
}

}  // namespace

// The observer is optional. Trees and the pieces around a floor's centre are reported before the
// centre's later turns, so the position it sees for them is not yet the final one.
void GameManager::placed(SceneObject& o, int floor) {
    if (placementObserver) placementObserver(o, floor);
}

// Walks a chain of floors from the origin, each step chosen by the generator, and opens the
// barriers between neighbours. It has to run before the other generators, which read floor
// positions and the floor count from AllFloors. Every floor template must carry a FloorManager.
void GameManager::FloorGeneration() {
    const int32_t L = storedLevel(engine(), 1);
    if (Floor.empty()) return;  // a scene without floor templates builds nothing
    const int F = floorCount(L);
    std::vector<int> Xs{0}, Zs{0};
    int x = 0, z = 0;
    for (int f = 0; f < F; ++f) {
        SceneObject& floor =
            scene().spawn(Floor[size_t(pickIndex(CalculateRandom(L, f), int(Floor.size())))]);
        floor.setPosition({float(x), 0, float(z)});
        auto* fm = floor.getComponent<FloorManager>();
        for (int k = 0; k < f; ++k) {
            // AllFloors[k] is floor k only because the list starts empty and each floor is
            // appended at the end of its own pass.
            SceneObject* other = AllFloors[size_t(k)];
            auto* om = other->getComponent<FloorManager>();
            const int D = int(distance(floor.position(), other->position()));
            // The "left" (or "bottom") side is always opened first, on whichever floor has it.
            if (D == kFloorWidth) {
                // The floor with the larger x has its neighbour on its left, so it opens "left"
                // and the other opens "right". The z case below works the same way with "bottom"
                // and "top".
                if (floor.position().x > other->position().x) {
                    fm->RemoveBarrier("left");
                    om->RemoveBarrier("right");
                } else {
                    om->RemoveBarrier("left");
                    fm->RemoveBarrier("right");
                }
            } else if (D == kFloorLength) {
                if (floor.position().z > other->position().z) {
                    fm->RemoveBarrier("bottom");
                    om->RemoveBarrier("top");
                } else {
                    om->RemoveBarrier("bottom");
                    fm->RemoveBarrier("top");
                }
            }
        }
        // Floor 0 keeps this default, so the second floor always lies straight ahead in z.
        int nx = x, nz = z + kFloorLength;
        if (f >= 1) {
            // Xs and Zs are separate lists: a candidate is refused when its x and its z have
            // each been used, even by different floors.
            for (int32_t c = CalculateRandom(L, f);; ++c) {
                // A refused direction moves on to the next one in the cycle. z never decreases
                // along the chain, so the step ahead always reaches an unused z and the search
                // ends within three tries.
                switch (c % 3) {
                    case 0:
                        nx = x + kFloorWidth, nz = z;
                        break;
                    case 1:
                        nx = x - kFloorWidth, nz = z;
                        break;
                    default:
                        nx = x, nz = z + kFloorLength;
                        break;
                }
                if (!(contains(Xs, nx) && contains(Zs, nz))) break;
            }
        }
        // This is the spot of the next floor, recorded before that floor exists.
        Xs.push_back(nx);
        Zs.push_back(nz);
        floor.setParent(FloorHolder, true);
        fm->floorLevelIndex = f;
        AllFloors.push_back(&floor);
        placed(floor, f);
        x = nx;
        z = nz;
    }
}

void GameManager::EnemyGeneration() {
    const int32_t L = storedLevel(engine(), 0);
    const int m = L > 24 ? 3 : 2;
    const int F = int(AllFloors.size());
    if (Enemies.empty()) return;
    for (int f = 0; f < F; ++f) {
        SceneObject* floor = AllFloors[size_t(f)];
        // Gives 1 to m enemies: up to two through level 24, up to three after it. The first floor
        // of levels 0 and 1 gets exactly one.
        const int count = (f == 0 && L < 2) ? 1 : CalculateRandom(L, f) % m + 1;
        for (int i = 0; i < count; ++i) {
            // The count stays within F whenever there are several floors, so no two floors share a
            // slot. At level 30, with F = 6, floor 2 draws from slot 12 onward and floor 3 from
            // slot 18.
            const int32_t v = CalculateRandom(L, f * F + i);
            SceneObject& E = scene().spawn(Enemies[size_t(pickIndex(v, int(Enemies.size())))]);
            // Floor 0 never gets the middle band: its slot equals i, so R(L, i) mod 3 is v mod 3.
            const int band = f == 0 ? v % 3 : v % 4;
            float dx = 0, dz = 0;
            // One value v picks the template, the band and the offset. At level 1, v = R(1, 0) =
            // 179: 179 mod 3 = 2 is the right band, dx = 1 + 2.25 = 3.25 and dz = 4 - 1.75 = 2.25.
            switch (band) {
                case 0:
                    dx = float(v % 6 - 3), dz = float(v % 3) * 0.5f + 2.5f;
                    break;  // front
                case 1:
                    dx = float(v % 2) - 3.25f, dz = float(v % 5) - 1.75f;
                    break;  // left
                case 2:
                    dx = float(v % 2) + 2.25f, dz = float(v % 5) - 1.75f;
                    break;  // right
                default:
                    dx = float(v % 6 - 3), dz = float(v % 3) * 0.5f;
                    break;  // middle
            }
            // The template's own height has to be read before setPosition overwrites it.
            const float h = E.position().y;
            E.setPosition(floor->position() + Vec3{dx, h, dz});
            E.setParent(EnemiesHolder, true);
            auto* em = E.getComponent<EnemyManager>();
            // The type is set ahead of Initialise so that it is already in place when that runs.
            // Type 1 starts at level 6, for values divisible by 5.
            em->EnemyType = (L >= 6 && v % 5 == 0) ? 1 : 0;
            em->Initialise();
            floor->getComponent<FloorManager>()->AddEnemy(&E);
            placed(E, f);
        }
    }
}

void GameManager::TreeGeneration() {
    const int32_t L = storedLevel(engine(), 1);
    const int F = int(AllFloors.size());
    const int T = int(Trees.size());
    if (T == 0) return;
    // The final turn of every floor's tree rings, 15 to 29 degrees, is shared by the whole level.
    const float theta = float(CalculateRandom(L) % 15 + 15);
    for (int f = 0; f < F; ++f) {
        const Vec3 C = AllFloors[size_t(f)]->position();
        SceneObject& centre = scene().createObject("SpawnCentre");
        centre.setPosition(C);
        // Places one tree on the z axis through the floor's centre and hangs it on the centre,
        // whose next turn swings it away and frees the axis for the following tree.
        auto place = [&](int32_t value, float height, float offsetZ, bool swap) {
            SceneObject& tree = scene().spawn(Trees[size_t(pickIndex(value, T))]);
            // In world axes, whatever the centre's current turn: the turns spread the ring.
            tree.setPosition(C + Vec3{0, height, offsetZ});
            setYaw(tree, float(value % 360));
            tree.setParent(&centre, true);
            if (swap) swapTreeColours(tree);
            placed(tree, f);
        };
        // An outer ring of 5 to 19 trees. At level 1, R(1, 0) = 179 and 179 mod 15 = 14, which
        // gives 19.
        const int n = CalculateRandom(L, f) % 15 + 5;
        for (int i = 0; i < n; ++i) {
            // Whole degrees: with n = 7 the turns are 0, 51, 102, 154 and so on.
            turnCentre(centre, float((360 * i) / n));
            const int32_t v = CalculateRandom(L, f + i);
            const int32_t c = CalculateRandom(L, f * F + i);
            const float d = float(c % 8 + 13);
            // Trees stand 13 to 20 units out, ahead for an even v and behind for an odd one. The
            // colour swap takes no level number, so it follows the same pattern over f + i in
            // every level.
            place(v, float(v % 3) + 1.3f, v % 2 == 0 ? d : -d, CalculateRandom(f + i) % 2 == 0);
        }
        // The second ring's size depends on the floor index alone.
        const int m = CalculateRandom(f) % 2 == 1 ? 4 : 2;
        for (int j = 0; j < m; ++j) {
            turnCentre(centre, float(j * 360 / m));
            const int32_t u = CalculateRandom(L, f * F + j);
            const int32_t e = CalculateRandom(L, f + j);
            // The inner ring stands 8 units ahead or 9 behind. wrapAdd keeps the slot defined for
            // a level at the top of the integer range.
            place(u, float(e % 3) + 1.3f, u % 2 == 0 ? 8.f : -9.f,
                  CalculateRandom(L, wrapAdd(L, f + j)) % 2 == 0);
        }
        // The last turn has to come before the release, because trees that have left the centre no
        // longer follow it. TreeScript::Initialise then runs at the final placement.
        turnCentre(centre, theta);
        releaseCentre(centre, AmbienceHolder, [](SceneObject& tree) {
            if (auto* ts = tree.getComponent<TreeScript>()) ts->Initialise();
        });
    }
}

void GameManager::ParkourGeneration() {
    const int32_t L = storedLevel(engine(), 0);
    // Later levels draw from a longer front part of Parkours: two templates through level 5, three
    // from level 6, four from level 10, capped at the list's size.
    const int a = L < 6 ? 2 : L / 5 + 2;
    const int A = std::min(a, int(Parkours.size()));
    const int F = int(AllFloors.size());
    if (A <= 0) return;
    for (int f = 0; f < F; ++f) {
        const Vec3 C = AllFloors[size_t(f)]->position();
        const int32_t w = CalculateRandom(L, f);
        const int r = w % 3;
        SceneObject& centre = scene().createObject("SpawnCentre");
        centre.setPosition(C);
        // Each piece keeps the height its template gives it above the floor.
        auto spawnPiece = [&](int32_t value, float x, float z, float baseY, float yaw) {
            SceneObject& piece = scene().spawn(Parkours[size_t(pickIndex(value, A))]);
            piece.setPosition({x, baseY + piece.position().y, z});
            setYaw(piece, yaw);
            piece.setParent(&centre, true);
            placed(piece, f);
        };
        // One piece up to 1.8 units off the centre, or a ring of two or three at 1.5 units. For w
        // = 12 the offset is 2 / 5 = 0.4 and the centre then turns by 12 degrees.
        if (r == 0) {
            turnCentre(centre, 0);
            spawnPiece(w, C.x, C.z + float(w % 10) / 5.f, C.y, float(w % 360));
            turnCentre(centre, float(w % 360));
        } else {
            for (int i = 0; i <= r; ++i) {
                turnCentre(centre, float((360 * i) / (r + 1)));
                const int32_t t = CalculateRandom(L, f * F + i);
                spawnPiece(t, C.x, C.z + 1.5f, C.y, float(t % 360));
            }
            turnCentre(centre, float((w % 9) * 45));
        }
        // Bridges across the gap to the predecessor; the centre is not turned again.
        for (int k = 0; k < f; ++k) {
            const Vec3 K = AllFloors[size_t(k)]->position();
            const int D = int(distance(C, K));
            // The same truncated distance decides in FloorGeneration which barriers open, so
            // bridges appear just where floors were joined. Change both tests together. With k < f
            // each pair is handled once.
            if (D != kFloorWidth && D != kFloorLength) continue;
            const Vec3 M = (C + K) * 0.5f;
            if (w % 2 == 0) {
                // Bridge pieces are set at world positions under an already turned centre; another
                // turn would swing them out of the gap. Their height is based on 0, not on the
                // floor.
                spawnPiece(w, M.x, M.z, 0, float(CalculateRandom(L, f * F + k) % 360));
            } else {
                const int32_t b1 = CalculateRandom(L, f * F + k);
                const int32_t b2 = CalculateRandom(L, f * F + k + 1);
                // Offsets run from 1 to 1.75 in quarter steps: b1 = 7 gives 3 * 0.25 + 1 = 1.75.
                const float d1 = float(b1 % 4) * 0.25f + 1.f;
                const float d2 = float(b2 % 4) * 0.25f + 1.f;
                // Equal x means the floors are neighbours along z, so the pair is spread along x,
                // across the path. Otherwise it is spread along z.
                if (int(C.x) == int(K.x)) {
                    spawnPiece(b1, M.x - d1, M.z, 0, float(b1 % 360));
                    spawnPiece(b2, M.x + d2, M.z, 0, float(b2 % 360));
                } else {
                    spawnPiece(b1, M.x, M.z + d1, 0, float(b1 % 360));
                    spawnPiece(b2, M.x, M.z - d2, 0, float(b2 % 360));
                }
            }
        }
        releaseCentre(centre, ParkourHolder, [](SceneObject&) {});
    }
}

// Runs after all generators. Surface 0 is built before ParkourHolder is switched on here and
// surface 1 after it; the other holders and the player follow once both builds are done. Moving an
// activation above a build can change what is active during it.
void GameManager::InitialiseNavMeshSetUps() {
    auto build = [&](int i) {
        SceneObject* holder = KR_WIRED(NavMeshHolder) ? NavMeshHolder->child(i) : nullptr;
        // A null holder or one without a NavSurface is skipped.
        if (auto* surface = holder ? holder->getComponent<NavSurface>() : nullptr) surface->build();
    };
    build(0);
    if (KR_WIRED(ParkourHolder)) ParkourHolder->setActive(true);
    build(1);
    for (SceneObject* o : {AmbienceHolder, EnemiesHolder, BombHolder, Player})
        if (o) o->setActive(true);
}

}  // namespace kr
