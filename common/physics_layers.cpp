/*
 * Writes names into the engine's layer table; Floor, Player and KickVolume get none here.
 */
#include "common/physics_layers.h"

#include "engine/physics/layers.h"

namespace kr {

void level_layers::registerNames() {
    layers::setName(Barrier, "Barrier");
    layers::setName(Parkour, "Parkour");
    layers::setName(Enemy, "Enemy");
    layers::setName(Tree, "Tree");
}

}  // namespace kr
