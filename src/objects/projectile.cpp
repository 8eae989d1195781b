// The projectile record and its two lists: creating, finding, ending and
// announcing projectiles, and the two script hooks.
#include "objects/projectile.h"

#include <algorithm>
#include <cmath>

#include "console/settings.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/random.h"
#include "core/state.h"
#include "objects/above.h"
#include "objects/projectile_impl.h"
#include "objects/weapons.h"
#include "objects/wire.h"
#include "world/send.h"

namespace zk {

namespace pro {

// Does not touch the lists. Clearing `alive` tells code that still holds the projectile, such as a
// flight step returning from a hook, to stop.
void release(Tpro& p) {
    if (p.detonate) p.detonate = Ttimer::free(p.detonate);
    p.light.reset();
    p.alive = false;
}

// The ground list is searched only when the projectile was not found among the flying ones.
void take_out(const TproRef& p) {
    if (!Tpro::list.remove(p)) Tpro::glist.remove(p);
    release(*p);
}

// The projectile stays alive and keeps its fuse and light; joining at the end keeps the ground
// list in order of coming to rest.
void rest(const TproRef& p) {
    Tpro::list.remove(p);
    Tpro::glist.add(p);
}

// A type outside the weapon table does no damage.
float damage_of(int typ) {
    return weapon_damage.valid(typ) ? static_cast<float>(weapon_damage[typ]) * set_sv_damagefactor : 0.0f;
}

// Converting an out-of-range float to int is undefined, so values are clamped to the int range
// first. The negated test also catches NaN, which becomes 0.
int whole(float v) {
    if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
    if (v >= 2147483648.0f) return INT32_MAX;
    return static_cast<int>(v);
}

// Rounds towards zero: 70 gives tile 2, and -10 gives tile 0, not -1.
int tile(float v) { return whole(v / 32.0f); }

// Off the map nothing is a wall, so flight goes on there without a bounce. Only walkability 0
// blocks; obstacle tiles (2) are flown over.
bool in_wall(float x, float y) {
    const int tx = tile(x), ty = tile(y);
    if (tx < 0 || ty < 0 || tx > map_xsize || ty > map_ysize || !map_mode.valid(tx, ty)) return false;
    const int mode = map_mode(tx, ty);
    return map_tls_wlkbl.valid(mode) && map_tls_wlkbl[mode] == 0;
}

void send_moved(const Tpro& p) {
    send_joined([&](Tudp_p& out) {
        out.wbyte(63);
        out.wbyte(static_cast<uint8_t>(p.id));
        out.wbyte(static_cast<uint8_t>(p.player));
        wcoord(out, p.movetox);
        wcoord(out, p.movetoy);
    });
}

// `message` is 41 for an ending with the type's effect and 55 for a silent removal.
void send_ended(int id, int player, uint8_t message) {
    send_joined([&](Tudp_p& out) {
        out.wbyte(message);
        out.wbyte(static_cast<uint8_t>(id));
        out.wbyte(static_cast<uint8_t>(player));
    });
}

// Only notes the target: the ground step puts the projectile there and clears `domove`, so a
// flying one is not shifted until it lies.
void set_move(Tpro& p, float x, float y) {
    p.domove = 1;
    p.movetox = x;
    p.movetoy = y;
    if (e_server == 1) send_moved(p);
}

// Ends a lying projectile with its effect: air strikes and satchel charges
// explode; every other type just goes.
void remove_ground(const TproRef& p) {
    if (p->typ == 76 || p->typ == 89) {
        const int x = whole(p->x), y = whole(p->y);
        game_explosion(x, y, p->player, p->typ, 0, 0, 150, whole(damage_of(p->typ)));
        // The explosion or the hook may already have removed the projectile; going on would
        // announce and remove it a second time.
        if (!p->alive) return;
        Tpro::luahook(p->player, p->typ, x, y, p->id);
        if (!p->alive) return;
    }
    if (e_server == 1) send_ended(p->id, p->player, 41);
    take_out(p);
}

}  // namespace pro

void Tpro::freeall() {
    for (auto* l : {&list, &glist}) {
        for (const auto& p : *l) pro::release(*p);
        l->clear();
    }
}

TproRef Tpro::add(int id, int typ, int player) {
    if (id == -1) {
        // Lying projectiles still occupy their ids, so both lists are searched. An owner with 1, 2
        // and 4 in use gets 3.
        for (int n = 1; n <= 255; ++n) {
            bool used = false;
            for (auto* l : {&list, &glist})
                for (const auto& p : *l)
                    if (p->id == n && p->player == player) used = true;
            if (!used) {
                id = n;
                break;
            }
        }
    }
    auto p = std::make_shared<Tpro>();
    p->id = id;
    p->typ = typ;
    p->player = player;
    // Counts from the launch: the flight pass drops the grenade at 1500 and the ground pass sets
    // it off past 1799.
    if (typ == 51 || typ == 52) p->detonate = Ttimer::set(0);
    list.add(p);
    return p;
}

// Sets no fuse and leaves `time` at 0, so the caller must give it a life or the server's next
// countdown ends it.
TproRef Tpro::addground(int id, int typ, int player, int x, int y) {
    auto p = std::make_shared<Tpro>();
    p->id = id;
    p->typ = typ;
    p->player = player;
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->rot = static_cast<float>(Rand(1, 360));
    glist.add(p);
    p->groundinit();
    return p;
}

TproRef Tpro::get(int id, int player) {
    for (auto* l : {&list, &glist})
        for (const auto& p : *l)
            if (p->id == id && p->player == player) return p;
    return nullptr;
}

void Tpro::remove(int id, int player) {
    for (const auto& p : list)
        if (p->id == id && p->player == player) {
            // With its distance spent, the next flight step lands or detonates it, so the effect
            // comes from the flight pass, not from here.
            p->flydist = 0;
            if (e_server == 1) pro::send_ended(id, player, 41);
            return;
        }
    for (const auto& p : glist)
        if (p->id == id && p->player == player) {
            pro::remove_ground(p);
            return;
        }
}

void Tpro::kill(int id, int player) {
    for (auto* l : {&list, &glist})
        for (auto it = l->begin(); it != l->end(); ++it) {
            // Holds its own reference, because the projectile is still released after the list has
            // let go of it.
            TproRef p = *it;
            if (p->id != id || p->player != player) continue;
            if (e_server == 1) pro::send_ended(id, player, 55);
            l->remove(it.link());
            pro::release(*p);
        }
}

// Does nothing on a client; on the server each `kill` sends message 55.
void Tpro::killallofplayer(int player) {
    if (e_server != 1) return;
    for (auto* l : {&list, &glist})
        for (auto it = l->begin(); it != l->end(); ++it)
            if ((*it)->player == player) kill((*it)->id, player);
}

int Tpro::countgroundnet() {
    return static_cast<int>(std::count_if(glist.begin(), glist.end(), [](const TproRef& p) {
        return p->typ != 51 && p->typ != 52;
    }));
}

void Tpro::luahook(int player, int typ, int x, int y, int id) {
    if (e_server == 1) hook_run(HOOK_PROJECTILE, player, typ, x, y, id);
}

// The script sees the mode before the projectile id.
void Tpro::luahookimpact(int player, int typ, int x, int y, int id, int mode) {
    if (e_server == 1) hook_run(HOOK_PROJECTILE_IMPACT, player, typ, x, y, mode, id);
}

// The server adds nothing to its own list: a landing flare already lies there when `land` calls
// this.
void Tpro::spawngroundprojectile(int player, int typ, int id, int x, int y, int time) {
    if (e_server == 1) {
        send_joined([&](Tudp_p& out) {
            out.wbyte(52);
            out.wbyte(static_cast<uint8_t>(player));
            out.wbyte(static_cast<uint8_t>(typ));
            out.wshort(static_cast<uint16_t>(id));
            wraw(out, static_cast<float>(x));
            wraw(out, static_cast<float>(y));
            out.wint(time);
        });
        return;
    }
    auto p = std::make_shared<Tpro>();
    p->id = id;
    p->typ = typ;
    p->player = player;
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->time = static_cast<float>(time);
    glist.add(p);
    p->groundinit();
}

void Tpro::spawnprojectile(int player, int typ, int id, int x, int y, int flydist, float dir) {
    // The type and owner travel as bytes and the type indexes the weapon
    // table later: refuse what would be cut.
    if (!weapon_valid(typ) || player < 0 || player > 255) return;
    const float turn = wrap_turn(dir);
    // The cap keeps the distance within the 16 bits it travels in.
    const int distance = std::min(flydist, 50000);
    const uint16_t q = wire_angle(turn);
    // 360 quantises to a whole turn, which travels as 0 but is kept as 360.
    const int whole_q = RotationFromFloatToShort(turn);
    // The server ignores the caller's id and lets `add` pick a free one. A client takes the given
    // id and first clears any old projectile of that pair, so lookups find the new one.
    if (e_server == 1) id = -1;
    else kill(id, player);
    auto p = add(id, typ, player);
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->flydist = static_cast<float>(distance);
    // Flies by the quantised angle rather than the exact one, so the server keeps to the precision
    // sent to clients: 1 degree becomes 182 units, about 0.9998 degrees.
    p->dir = p->rot = static_cast<float>(whole_q) * 360.0f / 65536.0f;
    // Without a distance to fly it goes straight to the ground list, skipping the landing effects
    // and hooks.
    if (flydist < 1) pro::rest(p);
    if (e_server != 1) return;
    send_joined([&](Tudp_p& out) {
        out.wbyte(58);
        out.wbyte(static_cast<uint8_t>(player));
        out.wbyte(static_cast<uint8_t>(typ));
        out.wbyte(static_cast<uint8_t>(p->id));
        wcoord(out, static_cast<float>(x));
        wcoord(out, static_cast<float>(y));
        // A negative distance would wrap in the unsigned field, -1 becoming 65535.
        out.wshort(static_cast<uint16_t>(std::max(distance, 0)));
        out.wshort(q);
    });
}

void Tpro::move(int id, int player, float x, float y) {
    // An unknown pair is ignored and nothing is sent.
    if (auto p = get(id, player)) pro::set_move(*p, x, y);
}

}  // namespace zk
