// Effects the world calls until the particle system lands: the server draws
// nothing, so they create no lasting state beyond the scratch particle.
#include "world/particles.h"

namespace zk {

std::shared_ptr<Tp> Tp::Create(int typ, float x, float y, int layer) {
    *dediInstance = Tp();
    dediInstance->typ = typ;
    dediInstance->x = x;
    dediInstance->y = y;
    dediInstance->layer = layer;
    return dediInstance;
}

void Tp::freeall() {
    for (auto& layer : l) layer.clear();
}

void Tp::freeonwall(int, int) {}
void Tp::spawnfx(float, float, int, int) {}
void Tp::killbreakable(int, int, int, int) {}
void Tp::explosion(float, float, int, int) {}

}  // namespace zk
