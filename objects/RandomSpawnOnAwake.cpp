/*
 * Draws one index, then switches every non-null child on or off by it; an empty list returns
 * before the draw.
 */
#include "objects/RandomSpawnOnAwake.h"

#include "common/game_services.h"
#include "core/random.h"
#include "engine/scene/object.h"

namespace kr {

void RandomSpawnOnAwake::onCreate() {
    int n = int(Childrens.size());
    if (n == 0) return;
    int r = gameRandom(engine()).range(0, n);
    for (int i = 0; i < n; ++i)
        if (Childrens[size_t(i)]) Childrens[size_t(i)]->setActive(i == r);
}

}  // namespace kr
