/*
 * Looks up states and parameters by name with a linear scan; the first match wins and -1 means
 * absent.
 */
#include "engine/animation/anim_graph.h"

namespace kr {

int AnimGraph::findState(const std::string& name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

int AnimGraph::findParam(const std::string& name) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) return int(i);
    return -1;
}

}  // namespace kr
