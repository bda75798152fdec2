#pragma once
// Materials: a named colour shared by every renderer that holds it, so a theme that recolours
// one shows on all of them, including objects created from templates later.
#include <memory>
#include <string>
#include <unordered_map>

#include "core/color.h"
#include "engine/scene/system.h"

namespace kr {

struct Material {
    std::string name;
    Color color = Color::white();
    // Drawn in the translucent pass (after the opaque one, back to front); so is any colour
    // whose alpha is below 1.
    bool transparent = false;

    bool translucent() const { return transparent || color.a < 1.f; }
};

using MaterialPtr = std::shared_ptr<Material>;

inline MaterialPtr makeMaterial(std::string name, Color color, bool transparent = false) {
    return std::make_shared<Material>(Material{std::move(name), color, transparent});
}

// The scene's shared materials by name: scene and template code ask for "Player" and all get
// the same one, created with `initial` on the first request.
class MaterialTable : public SceneSystem {
  public:
    using SceneSystem::SceneSystem;
    MaterialPtr get(const std::string& name, Color initial = Color::white());
    MaterialPtr find(const std::string& name) const;
    size_t size() const { return materials_.size(); }

  private:
    std::unordered_map<std::string, MaterialPtr> materials_;
};

}  // namespace kr

namespace kr {

// Replaces `slot` by a private copy of what it held (white if empty) the first time and
// returns it; `own` remembers that the copy was made. For renderers' material().
inline Material& ownMaterial(MaterialPtr& slot, bool& own) {
    if (!own || !slot) {
        slot = std::make_shared<Material>(slot ? *slot : Material{});
        own = true;
    }
    return *slot;
}

}  // namespace kr
