/*
 * Looks materials up by name: get creates and keeps a missing one, while find returns null and
 * adds nothing.
 */
#include "engine/render/material.h"

namespace kr {

MaterialPtr MaterialTable::get(const std::string& name, Color initial) {
    auto& slot = materials_[name];
    if (!slot) slot = makeMaterial(name, initial);
    return slot;
}

MaterialPtr MaterialTable::find(const std::string& name) const {
    auto it = materials_.find(name);
    return it == materials_.end() ? nullptr : it->second;
}

}  // namespace kr
