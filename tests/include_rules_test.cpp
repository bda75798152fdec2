// Reads every include in the source tree and checks it against the layer table: arrows point
// down only, game folders reach each other through GameManager or a listed edge, and each
// outside library is included only by the layer that wraps it. The build's per-layer include
// paths catch most upward includes as "file not found"; this also catches relative paths,
// library headers and edges between game folders that the folder-wide paths allow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::set<std::string> kGameFolders = {"level",  "player",   "enemies",     "objects",
                                            "camera", "frontend", "monetization"};

// What each folder may include besides itself. Game folders also get the rules below.
const std::map<std::string, std::set<std::string>> kLayers = {
    {"core", {}},
    {"engine", {"core"}},
    {"platform", {"engine", "core"}},
    {"services", {"core"}},
    {"common", {"engine", "core"}},
    {"game", {"common", "engine", "core"}},  // every game folder
    {"scenes",
     {"level", "player", "enemies", "objects", "camera", "frontend", "monetization", "common",
      "services", "engine", "core"}},
    {"app",
     {"scenes", "level", "player", "enemies", "objects", "camera", "frontend", "monetization",
      "common", "platform", "services", "engine", "core"}},
    {"tests",
     {"scenes", "level", "player", "enemies", "objects", "camera", "frontend", "monetization",
      "common", "platform", "services", "engine", "core", "app"}},
    {"bench",
     {"scenes", "level", "player", "enemies", "objects", "camera", "frontend", "monetization",
      "common", "platform", "services", "engine", "core", "tests"}},
};

// Between game folders: any of them may include level/GameManager.h (every component finds
// GameManager on the main camera), and GameManager's own files (GameManager*.cpp in level/,
// camera/, frontend/ and monetization/) may include the components it drives. Apart from
// those, only these edges: a component that talks to another folder's component directly.
const std::set<std::pair<std::string, std::string>> kGameEdges = {
    {"enemies", "objects/BasePosRotHolder.h"},  // enemies keep their start pose there
    {"objects", "enemies/EnemyManager.h"},      // floors count their enemies
    {"objects", "player/PlayerManager.h"},      // a bomb hurts the hero
    {"player", "enemies/EnemyManager.h"},       // the hero kicks enemies
    {"player", "level/ChangeChildrenColor.h"},  // the hero's theme colours
    {"frontend", "player/PlayerManager.h"},     // the shop's turning hero
    {"frontend", "player/PlayerMovement.h"},
    {"frontend", "monetization/ad_config.h"},        // dialogs that show ads
    {"frontend", "monetization/frontend_events.h"},  // dialogs report their events
};

// Outside libraries by header prefix, and the folders (path prefixes) that may include them.
struct Library {
    const char* name;
    std::vector<std::string> headerPrefixes;
    std::vector<std::string> folders;
};
const std::vector<Library> kLibraries = {
    {"Bullet", {"bt", "BulletCollision/", "BulletDynamics/", "LinearMath/"}, {"engine/physics/"}},
    {"Recast/Detour", {"Recast", "Detour"}, {"engine/navigation/"}},
    {"SDL", {"SDL"}, {"platform/", "tests/", "bench/"}},
    {"OpenGL", {"epoxy/", "GL/", "GLES"}, {"platform/", "tests/", "bench/"}},
    {"Dear ImGui", {"imgui"}, {"platform/"}},
    {"stb", {"stb"}, {"platform/"}},
    {"SQLite", {"sqlite3"}, {"services/", "tests/"}},
};

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

std::string topFolder(const std::string& path) { return path.substr(0, path.find('/')); }

struct Include {
    std::string text;  // as written between the quotes or brackets
    bool angled = false;
    int line = 0;
};

std::vector<Include> includesOf(const fs::path& file) {
    std::vector<Include> out;
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos || line[p] != '#') continue;
        p = line.find_first_not_of(" \t", p + 1);
        if (p == std::string::npos || line.compare(p, 7, "include") != 0) continue;
        p = line.find_first_of("\"<", p + 7);
        if (p == std::string::npos) continue;
        const char close = line[p] == '"' ? '"' : '>';
        const size_t end = line.find(close, p + 1);
        if (end == std::string::npos) continue;
        out.push_back({line.substr(p + 1, end - p - 1), close == '>', n});
    }
    return out;
}

// Why `from` (a path under the root) may not include `inc`, or empty when it may.
std::string violation(const fs::path& root, const std::string& from, const Include& inc) {
    const std::string folder = topFolder(from);
    if (inc.angled) {
        for (const Library& lib : kLibraries)
            for (const std::string& h : lib.headerPrefixes)
                if (startsWith(inc.text, h)) {
                    for (const std::string& f : lib.folders)
                        if (startsWith(from, f)) return "";
                    return std::string(lib.name) + " belongs to its own layer";
                }
        return "";
    }
    // A quoted include is found next to the file first, then from the root.
    std::string target = inc.text;
    const fs::path local = (root / from).parent_path() / inc.text;
    if (fs::exists(local)) {
        target = fs::relative(fs::weakly_canonical(local), fs::weakly_canonical(root)).string();
        if (startsWith(target, "..")) return "reaches outside the source tree";
    }
    const std::string to = topFolder(target);
    if (to == folder) return "";
    const bool game = kGameFolders.count(folder) > 0;
    const auto layer = kLayers.find(game ? "game" : folder);
    if (layer == kLayers.end()) return "folder " + folder + " is not in the layer table";
    if (layer->second.count(to)) return "";
    if (game && kGameFolders.count(to)) {
        if (target == "level/GameManager.h") return "";
        if (startsWith(fs::path(from).filename().string(), "GameManager")) return "";
        if (kGameEdges.count({folder, target})) return "";
        return "game folders reach each other through GameManager or a listed edge";
    }
    return folder + "/ may not include " + to + "/";
}

std::vector<std::string> sourceFiles(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& top : fs::directory_iterator(root)) {
        const std::string name = top.path().filename().string();
        if (!top.is_directory() || name == "build" || name[0] == '.') continue;
        for (const auto& e : fs::recursive_directory_iterator(top.path())) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp"))
                files.push_back(fs::relative(e.path(), root).string());
        }
    }
    return files;
}

TEST(IncludeRules, EveryIncludeFollowsTheLayerTable) {
    const fs::path root = KICKRUN_SOURCE_DIR;
    const std::vector<std::string> files = sourceFiles(root);
    ASSERT_GT(files.size(), 100u);
    size_t includes = 0;
    for (const std::string& f : files)
        for (const Include& inc : includesOf(root / f)) {
            ++includes;
            const std::string why = violation(root, f, inc);
            EXPECT_TRUE(why.empty())
                << f << ":" << inc.line << " includes " << inc.text << ": " << why;
        }
    EXPECT_GT(includes, 1000u);
}

// The rules themselves, on includes planted in a scratch tree.
TEST(IncludeRules, RejectsUpwardSidewaysAndLibraryEdges) {
    const fs::path root =
        fs::temp_directory_path() / ("kr_include_rules_" + std::to_string(getpid()));
    fs::create_directories(root / "engine/scene");
    fs::create_directories(root / "level");
    std::ofstream(root / "engine/scene/x.h") << "";
    std::ofstream(root / "level/GameManager.h") << "";
    struct Case {
        const char* from;
        Include inc;
        bool allowed;
    };
    const Case cases[] = {
        {"engine/scene/a.cpp", {"core/math.h"}, true},
        {"engine/scene/a.cpp", {"level/GameManager.h"}, false},
        {"engine/scene/a.cpp", {"../../level/GameManager.h"}, false},
        {"engine/scene/a.cpp", {"x.h"}, true},
        {"core/a.cpp", {"engine/scene/x.h"}, false},
        {"services/a.cpp", {"engine/scene/x.h"}, false},
        {"enemies/a.cpp", {"level/GameManager.h"}, true},
        {"enemies/a.cpp", {"level/level_random.h"}, false},
        {"enemies/a.cpp", {"frontend/Cards.h"}, false},
        {"camera/GameManagerCamera.cpp", {"frontend/Cards.h"}, true},
        {"frontend/a.cpp", {"monetization/ad_config.h"}, true},
        {"common/a.cpp", {"level/GameManager.h"}, false},
        {"scenes/a.cpp", {"platform/gl_renderer.h"}, false},
        {"newfolder/a.cpp", {"core/math.h"}, false},
        {"engine/physics/a.cpp", {"btBulletDynamicsCommon.h", true}, true},
        {"engine/scene/a.cpp", {"btBulletDynamicsCommon.h", true}, false},
        {"level/a.cpp", {"DetourCrowd.h", true}, false},
        {"engine/render/a.cpp", {"epoxy/gl.h", true}, false},
        {"scenes/a.cpp", {"sqlite3.h", true}, false},
        {"engine/scene/a.cpp", {"vector", true}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(violation(root, c.from, c.inc).empty(), c.allowed)
            << c.from << " includes " << c.inc.text;
    fs::remove_all(root);
}

}  // namespace
