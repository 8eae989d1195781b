// The per-frame passes over the entity list. On the server every drawing and
// sound is empty; what remains are the timed rules (flag returns, item spots,
// hurt zones, delay triggers), the fog reveal of Info_NoFOW, the view's quake
// and lightning values and the particle generators, which still draw their
// numbers from the shared random generator so that its sequence stays the one
// the clients draw.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "console/settings.h"
#include "core/frameclock.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "world/above.h"
#include "world/entity.h"
#include "world/fow.h"
#include "world/particles.h"
#include "world/player.h"
#include "world/trigger.h"

namespace zk {

namespace {

void flag_rule(Te& e) {
    if (e.state != 1) {
        e.ints[5] = 0;
        return;
    }
    if (sec_over != 1) return;
    const int enemy = e.ints[0] == 0 ? 2 : 1;
    bool carried = false;
    for (const auto& p : Tpl::list)
        if (p->flag > 0 && p->team == enemy) carried = true;
    if (carried) {
        e.ints[5] = 0;
        return;
    }
    if (++e.ints[5] <= 9) return;
    e.ints[5] = 0;
    Tee::run(e.x, e.y, 1, 0, 1, 0, 0);
    items_fadeout_ground(e.ints[0] == 0 ? 70 : 71);
}

void item_spot_rule(Te& e) {
    if (e_server != 1 || e.state != 0 || e.ints[1] != 2 || sec_over != 1) return;
    if (item_at_tile(e.x, e.y, 0) != 0) {
        e.ints[9] = 0;
        return;
    }
    ++e.ints[9];
    if (e.ints[2] <= e.ints[9]) {
        e.ints[9] = 0;
        game_spawnitem(e.ints[0], e.x, e.y, -1, 0, -1, -1);
    }
}

void hurt_rule(const Te& e) {
    if (e_server != 1 || e.state != 0 || e.ints[1] == 1 || sec_over != 1) return;
    const int w = e.ints[2] < 1 ? 1 : e.ints[2], h = e.ints[3] < 1 ? 1 : e.ints[3];
    std::vector<int> victims;
    for (const auto& p : Tpl::list)
        if (p->team > 0 && p->health != 0 && p->tilex >= e.x && p->tilex < e.x + w && p->tiley >= e.y &&
            p->tiley < e.y + h)
            victims.push_back(p->id);
    for (int id : victims) game_damage(id, 0, e.ints[0], 0, 239, 0, 0);
}

// The view the generators test against: its origin and its centre.
float view_x() { return static_cast<float>(map_x); }
float view_y() { return static_cast<float>(map_y); }
float centre_x() { return view_x() + 425.0f; }
float centre_y() { return view_y() + 240.0f; }
float tile_centre(int t) { return static_cast<float>(t) * 32.0f + 16.0f; }
float entity_rnd(int a, int b) { return static_cast<float>(Rnd(a, b)); }

// Info_NoFOW: the 3 x 3 tiles around the entity are visible in the fog grid.
void nofow_rule(const Te& e) {
    if (e.state != 0 || set_sv_fow[1] <= 0) return;
    const int c0 = static_cast<int>(std::floor(map_x / 32.0)) - 1, r0 = static_cast<int>(std::floor(map_y / 32.0)) - 1;
    for (int tx = e.x - 1; tx <= e.x + 1; ++tx)
        for (int ty = e.y - 1; ty <= e.y + 1; ++ty) {
            const int c = tx - c0, r = ty - r0;
            if (c >= 0 && c <= 21 && r >= 0 && r <= kFowLastRow) map_fow(c, r) = 1;
        }
}

void particles_rule(const Te& e) {
    const float x = tile_centre(e.x), y = tile_centre(e.y);
    if (e.state != 0 || std::fabs(x - centre_x()) > 670 || std::fabs(y - centre_y()) > 590) return;
    TpRef p = Tp::Create(17, x, y, -1);
    p->fx = entity_rnd(e.ints[2], e.ints[3]);
    p->fy = entity_rnd(e.ints[4], e.ints[5]);
    p->set_col(e.ints[6], e.ints[7], e.ints[8]);
    p->sx = p->sy = static_cast<float>(e.ints[0]) / 100.0f;
    p->a = static_cast<float>(e.ints[1]) / 100.0f;
}

void sprites_rule(const Te& e) {
    if (e.state != 0 || t50_over != 1) return;
    const float x = tile_centre(e.x) + entity_rnd(-8, 8), y = tile_centre(e.y) + entity_rnd(-8, 8);
    TpRef p = Tp::Create(12, x, y, 5);
    p->frame = static_cast<float>(std::clamp(e.ints[0], 0, 15));
    p->set_col(e.ints[1], e.ints[2], e.ints[3]);
    p->fx = entity_rnd(e.ints[4], e.ints[5]);
    p->fy = entity_rnd(e.ints[6], e.ints[7]);
    p->a = to_float(e.strs[0]);
}

// Whether the view centre lies in an Info_NoWeather zone.
bool weather_blocked() {
    if (Te::weatherentities <= 0) return false;
    const float cx = centre_x(), cy = centre_y();
    for (const auto& z : Te::list)
        if (z->typ == 80 && z->x * 32 <= cx && cx <= (z->x + z->ints[0]) * 32 && z->y * 32 <= cy &&
            cy <= (z->y + z->ints[1]) * 32)
            return true;
    return false;
}

// Rain (0) and snow (1) fall over the view; kinds 2, 3 and 4 raise smoke
// clouds around the tile, each kind in its own colours. Other kinds make
// nothing.
void weather_particles(const Te& e) {
    const int kind = e.ints[0];
    if (kind == 0 || kind == 1) {
        if ((kind == 0 ? t50_over : t100_over) != 1 || weather_blocked()) return;
        const int n = kind == 0 ? std::max(1, e.ints[1] / 2) : std::max(1, e.ints[1]);
        for (int i = 0; i < n; ++i) Tp::Create(kind == 0 ? 20 : 19, view_x() + entity_rnd(0, 850), view_y() + entity_rnd(0, 480), -1);
        return;
    }
    if (kind < 2 || kind > 4) return;
    const float x = tile_centre(e.x), y = tile_centre(e.y);
    if (sec_over != 1 || std::fabs(x - view_x()) > 960 || std::fabs(y - view_y()) > 720) return;
    for (int i = 0; i < std::max(1, e.ints[1]); ++i) {
        TpRef p = Tp::Create(21, x + entity_rnd(-50, 50), y + entity_rnd(-50, 50), -1);
        if (kind == 3) {
            p->set_grey(entity_rnd(120, 200));
            p->b = entity_rnd(0, 20);
        } else if (kind == 4) {
            p->set_grey(entity_rnd(50, 100));
        }
    }
}

void fx_effect(const Te& e) {
    const float x = static_cast<float>(e.x * 32), y = static_cast<float>(e.y * 32);
    if (std::fabs(x + 16 - centre_x()) > 850 || std::fabs(y + 16 - centre_y()) > 480) return;
    const float px = x + entity_rnd(e.ints[1], e.ints[2]), py = y + entity_rnd(e.ints[3], e.ints[4]);
    switch (e.ints[0]) {
        case 0: Tp::Create(1, px, py, -1); break;
        case 1:
        case 3: Tp::Create(3, px, py, 5)->set_grey(e.ints[0] == 1 ? entity_rnd(30, 120) : entity_rnd(190, 255)); break;
        case 2:
            Tp::Create(14, px, py, 5);
            if (Rand(0, 1) == 0) Tp::Create(3, px, py, 5);
            break;
        default: break;
    }
}

void weather_rule(Te& e) {
    if (e.state != 0) return;
    if (e.ints[0] != 5) {
        weather_particles(e);
        return;
    }
    if (sec_over != 1) return;
    // Thunderstorm: the countdown to the next flash and thunder clap.
    if (e.ints[9] == 0) {
        e.ints[9] = Rand(10, 30);
        return;
    }
    --e.ints[9];
    if (e.ints[9] == 2) e_flash = static_cast<float>(Rnd(0, 0.3));  // the lightning lights the view
    if (e.ints[9] == 1) e.playsound(1, 1.0f);                        // and its thunder follows
}

// Env_Sound on a client: a continuous sound plays while the entity is in its
// state and starts again when it ends; another sound starts once. A
// positional sound follows the listener every 100 ms. Without map sounds,
// nothing plays.
void sound_rule(Te& e) {
    if (e_server == 1) return;
    if (set_mapsounds != 1) {
        e.stopsound();
        return;
    }
    const bool everywhere = e.ints[2] == 1;
    const float volume = to_float(e.strs[1]);
    if (e.ints[1] == 0) {
        if (e.state != e.ints[0]) {
            e.stopsound();
            return;
        }
        if (e.chan && e.chan->Playing() == 0) e.chan = nullptr;
        if (!e.chan) {
            if (t100_over == 1) e.chan = e.playsound(everywhere, volume);
            return;
        }
    } else if (!e.chan) {
        if (e.ints[0] == 0) e.chan = e.playsound(everywhere, volume);
        return;
    }
    if (!everywhere && t100_over == 1 && e.chan->Playing() != 0)
        sfxupdate(*e.chan, 0, tile_centre(e.x), tile_centre(e.y), volume);
}

// Env_Light: with the light option on, a turning light's cone angles grow by
// its speed every frame. They are kept within one turn, which is all a light
// takes of them, so that a fast light never runs out of numbers. (Only the
// client's lighting makes lights; no entity holds one in this build.)
void light_rule(Te& e) {
    if (set_light == 0 || e.state != 0 || e.ints[6] == 0) return;
    for (int i : {7, 8}) e.ints[i] = static_cast<int32_t>((int64_t{e.ints[i]} + e.ints[6]) % 360);
}

// An active quake entity keeps the view shaking at least at its strength.
void quake_rule(const Te& e) {
    if (e.state == 0) e_quake = std::max(e_quake, static_cast<float>(e.ints[0]));
}

void fx_rule(Te& e) {
    if (e.state != 0) return;
    if (static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(e.ints[9])) < e.ints[5]) return;
    e.ints[9] = ms;
    fx_effect(e);
}

void delay_rule(Te& e) {
    if (e_server != 1 || e.state != 1) return;
    if (!e.timer) {
        e.timer = Ttimer::set(0);
        return;
    }
    const int32_t passed = e.timer->elapsed();
    const bool due = e.ints[1] < 1 ? passed > int64_t{e.ints[0]} * 1000 : passed > e.ints[1];
    if (!due) return;
    e.state = 0;
    e.triggerentities(1);
}

}  // namespace

void Te::draw(int /*w*/, int /*h*/, int level, int /*screen*/) {
    if (e_state_set == 4 && set_ed_entitygraphics == 0) return;
    if (level == 0) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if ((*it)->typ == 13) nofow_rule(**it);
        return;
    }
    // Level 1 only draws.
    if (level != 2) return;
    for (auto it = list.begin(); it != list.end(); ++it) {
        TeRef e = *it;
        switch (e->typ) {
            case 14: quake_rule(*e); break;
            case 15: flag_rule(*e); break;
            case 21: item_spot_rule(*e); break;
            case 23: sound_rule(*e); break;
            case 27: hurt_rule(*e); break;
            case 29: e->age += 2.0f * fpsfac; break;
            case 33: light_rule(*e); break;
            case 50: particles_rule(*e); break;
            case 51: sprites_rule(*e); break;
            case 52: weather_rule(*e); break;
            case 53: fx_rule(*e); break;
            case 94: delay_rule(*e); break;
            default: break;
        }
    }
}

}  // namespace zk
