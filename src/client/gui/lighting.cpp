// The light pool and the tile animation reset: the parts of the lighting that
// keep state on the server too.
#include "client/gui/lighting.h"

namespace zk {

TLightSourceRef Tp_lightpool::GetLight(float x, float y, float radius, const LightColor& rgb, int size, float alpha) {
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        TLightSourceRef light = *it;
        if (light->MaxLightSize > size) continue;
        pool.remove(it.link());
        light->ChangePosition(x, y);
        light->ChangeRadius(radius);
        light->ChangeColor(rgb);
        light->ChangeAlpha(alpha);
        light->ChangeState(1);
        return light;
    }
    return nullptr;
}

void Tp_lightpool::ReturnLight(const TLightSourceRef& light) {
    if (!light) return;
    light->ChangeState(0);
    pool.add(light);
}

void Tp_lightpool::ClearPool() {
    for (const auto& light : pool) {
        light->Remove();
        pool.remove(light);
    }
}

void Tp_lightpool::RecoverPool() {
    for (const auto& light : pool) TLightSource::List.add_first(light);
}

void Tileset::ResetAnimationArray() { Tileset::animationArray.fill(0); }

}  // namespace zk
