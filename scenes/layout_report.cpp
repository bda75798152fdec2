/*
 * Builds one level in an engine of its own and describes the result as JSON text. levelLayoutJson
 * stores the level number, opens the scene, then reads floors and enemies from GameManager. Trees
 * and parkour pieces are gathered by an observer while the level is being placed, so it has to be
 * attached before placement starts. The small helpers give numbers and angles one fixed form, so
 * equal layouts give equal text. parseLevelNumber stands apart and checks a level number given as
 * text.
 */
#include "scenes/layout_report.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "core/settings_keys.h"
#include "enemies/EnemyManager.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/engine.h"
#include "level/GameManager.h"
#include "objects/FloorManager.h"
#include "scenes/level_scene.h"
#include "services/settings_store.h"

namespace kr {

namespace {

// Prints three decimals. The first test handles an exact negative zero, the last one small values
// that round to it, such as -0.0004.
std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", double(v) == 0.0 ? 0.0 : double(v));  // no "-0.000"
    std::string s = buf;
    return s == "-0.000" ? "0.000" : s;
}

// Degrees in [0, 360), also after rounding to the printed precision.
std::string yaw(float degrees) {
    // Rounding comes before the range checks: 359.9996 rounds to 360 and is then written as 0.000,
    // not 360.000. A negative angle such as -90 becomes 270.
    double d = std::round(std::fmod(double(degrees), 360.0) * 1000.0) / 1000.0;
    if (d < 0) d += 360.0;
    if (d >= 360.0) d -= 360.0;
    return num(float(d));
}

// Angles in (-180, 180], the way the scene-load tilt is written.
float signedAngle(float degrees) {
    // For example 350 becomes -10, while -180 becomes 180, so a half turn has one form.
    float a = std::fmod(degrees, 360.f);
    if (a > 180.f) a -= 360.f;
    if (a <= -180.f) a += 360.f;
    return a;
}

// Which template a copy came from, by the name the copy carries.
int templateIndex(const std::vector<Template>& templates, const SceneObject& o) {
    std::string name = o.name;
    const std::string suffix = " (copy)";
    // "Floor1 (copy)" is looked up as "Floor1"; a name without the suffix is compared as it is.
    // The size test keeps the subtraction from wrapping round on short names.
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    for (size_t i = 0; i < templates.size(); ++i)
        if (templates[i].name == name) return int(i);
    return -1;
}

// Only a colour swap gives a tree's parts their own materials during the build.
bool coloursSwapped(const SceneObject& tree) {
    // The first child speaks for the whole tree. Without one, or without a MeshRenderer on it, the
    // tree counts as not swapped.
    SceneObject* c0 = tree.child(0);
    auto* r = c0 ? c0->getComponent<MeshRenderer>() : nullptr;
    return r && r->hasOwnMaterial();
}

}  // namespace

std::optional<int32_t> parseLevelNumber(const std::string& text) {
    // Ten digits at most keep the sum well inside int64_t, so the limit can be tested after the
    // loop. Signs and spaces are refused, leading zeros are accepted: "007" gives 7.
    if (text.empty() || text.size() > 10) return std::nullopt;
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > kHighestLevelNumber) return std::nullopt;
    return int32_t(v);
}

std::string levelLayoutJson(int32_t level) {
    // The store is declared before the engine, which reaches it through a pointer, so it is
    // destroyed after the engine.
    MemorySettingsStore store;
    store.setInt(keys::Level, level);
    store.setInt(keys::NeedToShowGDPR, 1);
    Services services;
    services.settings = &store;
    Engine engine(services);

    std::vector<SceneObject*> trees, pieces;
    // Used for lookup only. The output follows the order of the two vectors, which is the order of
    // placement, and not the order of addresses in this map.
    std::map<const SceneObject*, int> floorOf;
    engine.addScene("Level", [&](Scene& s) {
        // Nested in an outer build, so the observer is set before GameManager's creation runs.
        s.beginBuild();
        buildLevelScene(s);
        if (GameManager* gm = levelGameManager(s))
            gm->placementObserver = [&, gm](SceneObject& o, int floor) {
                floorOf[&o] = floor;
                if (templateIndex(gm->Trees, o) >= 0)
                    trees.push_back(&o);
                else if (templateIndex(gm->Parkours, o) >= 0)
                    pieces.push_back(&o);
            };
        s.endBuild();
    });
    // This engine has a single scene, so the level is index 0 here and not kLevelScene.
    engine.openScene(0);
    GameManager& gm = *levelGameManager(engine.activeScene());

    const auto& floors = gm.allFloors();
    // Gives the same numbers as "index" in the floors list, or -1 for a floor that is not in it.
    auto floorIndex = [&](const SceneObject* floor) {
        for (size_t i = 0; i < floors.size(); ++i)
            if (floors[i] == floor) return int(i);
        return -1;
    };

    std::string out = "{\"level\": " + std::to_string(level);
    // GameManager sits on the main camera, so its object's angles are the camera's.
    const Vec3 e = gm.object().eulerAngles();
    out += ", \"camera\": [" + num(signedAngle(e.x)) + ", " + num(signedAngle(e.y)) + ", " +
           num(signedAngle(e.z)) + "]";
    out += ",\n \"templates\": {\"floor\": " + std::to_string(gm.Floor.size()) +
           ", \"enemy\": " + std::to_string(gm.Enemies.size()) +
           ", \"tree\": " + std::to_string(gm.Trees.size()) +
           ", \"parkour\": " + std::to_string(gm.Parkours.size()) + "}";

    out += ",\n \"floors\": [";
    for (size_t f = 0; f < floors.size(); ++f) {
        const SceneObject& fl = *floors[f];
        auto* fm = fl.getComponent<FloorManager>();
        const Vec3 p = fl.position();
        out += f ? ",\n   " : "";
        out += "{\"index\": " + std::to_string(f) +
               ", \"template\": " + std::to_string(templateIndex(gm.Floor, fl)) +
               ", \"x\": " + num(p.x) + ", \"z\": " + num(p.z) + ", \"removed\": [";
        bool first = true;
        const std::pair<const char*, SceneObject*> sides[] = {
            {"top", fm ? fm->BarrierTop : nullptr},
            {"bottom", fm ? fm->BarrierBottom : nullptr},
            {"left", fm ? fm->BarrierLeft : nullptr},
            {"right", fm ? fm->BarrierRight : nullptr}};
        // A side counts as removed when the barrier's own switch is off; activeSelf ignores the
        // state of its parents. A floor without a FloorManager gets an empty list.
        for (auto [side, barrier] : sides)
            if (barrier && !barrier->activeSelf()) {
                out += std::string(first ? "" : ", ") + "\"" + side + "\"";
                first = false;
            }
        out += "]}";
    }
    out += "]";

    out += ",\n \"enemies\": [";
    bool first = true;
    for (SceneObject* en : gm.allEnemies()) {
        auto* em = en->getComponent<EnemyManager>();
        const Vec3 p = en->position();
        out += first ? "" : ",\n   ";
        first = false;
        // An enemy's floor comes from its EnemyManager, not from the observer; without that
        // component the entry gets floor -1 and type 0.
        out += "{\"floor\": " + std::to_string(em ? floorIndex(em->FloorObject) : -1) +
               ", \"template\": " + std::to_string(templateIndex(gm.Enemies, *en)) +
               ", \"type\": " + std::to_string(em ? em->EnemyType : 0) + ", \"x\": " + num(p.x) +
               ", \"y\": " + num(p.y) + ", \"z\": " + num(p.z) + "}";
    }
    out += "]";

    out += ",\n \"trees\": [";
    first = true;
    for (SceneObject* t : trees) {
        const Vec3 p = t->position();
        out += first ? "" : ",\n   ";
        first = false;
        // The observer fills floorOf before it adds to the list, so this lookup finds an entry and
        // does not insert a 0.
        out += "{\"floor\": " + std::to_string(floorOf[t]) +
               ", \"template\": " + std::to_string(templateIndex(gm.Trees, *t)) +
               ", \"x\": " + num(p.x) + ", \"y\": " + num(p.y) + ", \"z\": " + num(p.z) +
               ", \"yaw\": " + yaw(t->eulerAngles().y) +
               ", \"swapped\": " + (coloursSwapped(*t) ? "true" : "false") + "}";
    }
    out += "]";

    out += ",\n \"parkour\": [";
    first = true;
    for (SceneObject* pc : pieces) {
        const Vec3 p = pc->position();
        out += first ? "" : ",\n   ";
        first = false;
        // Parkour entries carry no "y", unlike those of enemies and trees.
        out += "{\"floor\": " + std::to_string(floorOf[pc]) +
               ", \"template\": " + std::to_string(templateIndex(gm.Parkours, *pc)) +
               ", \"x\": " + num(p.x) + ", \"z\": " + num(p.z) +
               ", \"yaw\": " + yaw(pc->eulerAngles().y) + "}";
    }
    out += "]}\n";
    return out;
}

}  // namespace kr
