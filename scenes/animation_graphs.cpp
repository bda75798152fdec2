#include "scenes/animation_graphs.h"

namespace kr {

std::shared_ptr<const AnimGraph> heroGraph() { return nullptr; }
std::shared_ptr<const AnimGraph> enemyGraph() { return nullptr; }

}  // namespace kr
