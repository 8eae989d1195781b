// The light pool and the tile animation reset: the parts of the lighting that
// keep state on the server too.
#include "client/gui/lighting.h"

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/media.h"
#include "game/above.h"
#include "game/player.h"
#include "world/above.h"

namespace zk {

// Hands out and takes back reusable lights, picks the body image for players and their shadows,
// and wraps light operations in free functions. A light alternates between a holder and the pool:
// GetLight takes out the first one that fits, sets it up afresh and switches it on, and
// ReturnLight switches it off and stores it. The shadow pass asks player_shadow_body for each
// player, which applies the visibility rules before choosing an image.
TLightSourceRef Tp_lightpool::GetLight(float x, float y, float radius, const LightColor& rgb, int size, float alpha) {
    for (auto it = pool.begin(); it != pool.end(); ++it) {
        // Copied, not referenced, so the light survives its removal from the pool.
        TLightSourceRef light = *it;
        // First fit, not best fit: for size 256 a light of 512 is skipped, but one of 64 is taken
        // even if a 256 follows.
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
    // The lights stay pooled as well. Adding at the front reverses them: A, B in the pool become
    // B, A in the list.
    for (const auto& light : pool) TLightSource::List.add_first(light);
}

TImage* player_body_image(const Tpl& p) {
    // Comes before the look test, so a zombie is drawn whatever his look is.
    if (p.team == 1 && set_sv_gamemode[1] == 4) return gfx_npc_zombie.get();
    if (p.team == 3) return gfx_player[8].get();
    if ((p.team != 1 && p.team != 2) || p.look < 0 || p.look > 3) return nullptr;
    // Team 1 uses images 0 to 3 and team 2 images 4 to 7; look 1 in team 2 gives image 5.
    return gfx_player[p.look + (p.team == 2 ? 4 : 0)].get();
}

TImage* player_shadow_body(const Tpl& p, float scale) {
    if (p.fog != 0 || p.armor == 206 || p.team == 0 || p.health < 1) return nullptr;
    const float sx = (p.x - static_cast<float>(map_x)) * scale, sy = (p.y - static_cast<float>(map_y)) * scale;
    // The limits are an 850 by 480 view widened by 99 on each side, measured after scaling.
    if (sx < -99 || sx > 949 || sy < -99 || sy > 579) return nullptr;
    return player_body_image(p);
}

void drawPlayerShadows(float scale) {
    if (!set_playershadows || set_mapshadows < 2) return;
    for (const auto& p : Tpl::list) {
        TImage* body = player_shadow_body(*p, scale);
        if (!body) continue;
        // The frame, armour, weapon and equipment layers join the body with
        // the player drawing.
        DrawImage(body, (p->x - static_cast<float>(map_x)) * scale, (p->y - static_cast<float>(map_y)) * scale, 0);
    }
}

void Tileset::ResetAnimationArray() { Tileset::animationArray.fill(0); }

void light_switch_off(TLightSource& light) { light.ChangeState(0); }

void light_return(const std::shared_ptr<TLightSource>& light) { Tp_lightpool::ReturnLight(light); }

// Needs a real light, unlike light_return, where null is ignored.
void light_remove(const std::shared_ptr<TLightSource>& light) { light->Remove(); }

void light_engine_unsupported() { light_engine_unsupported_warning = 30000; }

void light_day_shadow_brightness(int value) { TSmartLighting::SETTING_DAYSHADOWBRIGHTNESS = value; }

void light_change_radius(const std::shared_ptr<TLightSource>& light, float radius) { light->ChangeRadius(radius); }
}  // namespace zk
