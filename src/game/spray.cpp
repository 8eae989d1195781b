// Sprays and the flashlight: two small player actions a client asks for, the
// server checks and every joined player is told of (messages 28 and 57). A
// zombie's spray is blood that heals the zombies around him.
#include <algorithm>
#include <cmath>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/media.h"
#include "core/state.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/send.h"
#include "world/particles.h"

namespace zk {

namespace {

constexpr int kZombieSprayRest = 10;  // seconds
constexpr int kSprayRest = 20;        // seconds
// A received spray further than this from the sprayer on either axis is
// moved to his own tile.
constexpr float kSprayReach = 64;
constexpr double kBloodReach = 75;  // exclusive
constexpr int kBloodSelf = 20, kBloodOthers = 10;

bool zombie(const Tpl& p) { return p.team == 1 && gmode_current() == kModeZombies; }
int tile_corner(float v) { return static_cast<int>(v / 32) * 32; }

std::shared_ptr<Tpl> acting(int id) {
    auto p = Tpl::get(id);
    return p && p->health > 0 && p->team >= 1 ? p : nullptr;
}

// The blood heals every living zombie close to the sprayer that is hurt.
void heal_zombies(const Tpl& sprayer) {
    std::vector<std::pair<int, int>> healed;
    for (const auto& z : Tpl::list) {
        if (z->team != 1 || z->health <= 0 || z->health >= z->maxhealth) continue;
        if (std::hypot(static_cast<double>(z->x) - sprayer.x, static_cast<double>(z->y) - sprayer.y) >= kBloodReach)
            continue;
        const int gain = z->id == sprayer.id ? kBloodSelf : kBloodOthers;
        healed.emplace_back(z->id, std::min(z->health + gain, z->maxhealth));
    }
    for (const auto& [id, health] : healed) game_playerdata(id, 0, health);
}

}  // namespace

void game_spray(int id, int x, int y, int colour, int direct) {
    auto p = acting(id);
    if (!p || p->spraytimer > 0) return;
    if (e_server == 1) {
        hook_run(HOOK_SPRAY, id);
        // The hook comes before the spray and cannot cancel it: a sprayer it
        // killed or moved out of his team still sprays. Only one it removed
        // (a kick) sprays nothing, as his id may no longer be his.
        if (Tpl::get(id) != p) return;
    }
    if (direct == 1) {
        x = tile_corner(p->x);
        y = tile_corner(p->y);
        colour = p->spraycol;
    } else if (e_server == 1 && (std::fabs(p->x - static_cast<float>(x)) > kSprayReach ||
                                 std::fabs(p->y - static_cast<float>(y)) > kSprayReach)) {
        x = tile_corner(p->x);
        y = tile_corner(p->y);
    }
    if (zombie(*p)) {
        p->spraytimer = kZombieSprayRest;
        x = static_cast<int>(p->x);
        y = static_cast<int>(p->y);
        sfx(sfx_zm_spray, 0, static_cast<float>(x), static_cast<float>(y), 1);
        // The blood, for those who show blood at all: droplets the way he
        // faces, then the stain on the floor where a logo would go.
        if (set_gore != 0) {
            blood_by_gore(static_cast<float>(x), static_cast<float>(y), p->rot, -1, 0, 0);
            Tp::groundblood(static_cast<float>(x), static_cast<float>(y), -1, 0, 0);
        }
        if (e_server == 1) heal_zombies(*p);
    } else {
        p->spraytimer = kSprayRest;
        sfx(sfx_spray, 0, static_cast<float>(x), static_cast<float>(y), 1);
        colour = std::clamp(colour, 0, 7);
    }
    if (e_server == 1) {
        send_joined([&](Tudp_p& k) {
            k.wbyte(28);
            k.wbyte(static_cast<uint8_t>(id));
            k.wbyte(0);
            k.wshort(static_cast<uint16_t>(x));
            k.wshort(static_cast<uint16_t>(y));
            k.wbyte(static_cast<uint8_t>(colour));
        });
    } else if (direct == 1) {
        send_server(
            [&](Tudp_p& k) {
                k.wbyte(28);
                k.wbyte(0);
                k.wshort(static_cast<uint16_t>(x));
                k.wshort(static_cast<uint16_t>(y));
                k.wbyte(static_cast<uint8_t>(colour));
            },
            1);
    }
}

void game_flashlight(int id, int state, int direct) {
    auto p = acting(id);
    if (!p || set_sv_flashlight[1] != 1 || zombie(*p)) return;
    if (e_server != 1 && direct == 1) {
        // The light changes when the server's answer arrives.
        send_server(
            [&](Tudp_p& k) {
                k.wbyte(57);
                k.wbyte(static_cast<uint8_t>(state));
            },
            1);
        return;
    }
    if (p->flashlight != state) {
        p->flashlight = state;
        sfx(sfx_flashlight, 0, p->x, p->y, 0.5f);
    }
    if (e_server != 1) return;
    hook_run(HOOK_FLASHLIGHT, id, state);
    if (!(p = Tpl::get(id))) return;
    send_joined([&](Tudp_p& k) {
        k.wbyte(57);
        k.wbyte(static_cast<uint8_t>(id));
        k.wbyte(static_cast<uint8_t>(p->flashlight));
    });
}

}  // namespace zk
