// Building with the Wrench and setting mines: the server decides every
// request by one ordered list of checks and answers every joined player with
// message 34; a client sends its request and applies the answers, creating
// the new objects.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "core/text.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/player.h"
#include "game/send.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/particles.h"
#include "world/tiles.h"

namespace zk {

namespace {

// Refusal codes of the answer.
enum BuildCode : int {
    // These codes share the answer's byte with the types of built objects. build_applied creates
    // an object for 1 to 239 only, so a new refusal code must stay outside that range and a new
    // object type inside it.
    kBuildScriptRefused = 0,
    kBuildUnfinished = 248,
    kBuildUnbuildable = 249,
    kBuildDispenserClose = 250,
    kBuildLimit = 251,
    kBuildPlayerClose = 252,
    kBuildNotAllowed = 253,
    kBuildNoMoney = 254,
    kBuildBadTile = 255,
};

constexpr int kWrench = 74, kMineItem = 77, kLaserMineItem = 87;
// Object types, numbered apart from the item types above: the mine is item 77 while carried and
// object 20 once it is set.
constexpr int kBarbedWire = 2, kDispenser = 7, kTurret = 8, kSupply = 9, kSite = 10, kDualTurret = 11,
              kTripleTurret = 12, kSuperSupply = 15, kMine = 20, kLaserMine = 21;
// Dispensers of one side keep this far apart (between tile corners).
constexpr int kDispenserSpacing = 192;
constexpr int kLaserMineArming = 2500;
// The tile of a dismantling request.
constexpr int kDismantle = 65535;

// Milliseconds a construction site of the type stands; 0 builds at once.
int build_time(int typ) {
    // With 0, place() skips the construction site and creates the object itself, as it does for
    // barbed wire (2) and both mines (20, 21).
    switch (typ) {
        case 1: return 1000;
        case 3: return 2000;
        case 4: case 6: case 13: case 14: return 3000;
        case 5: return 4000;
        case 7: case 8: case 9: return 5000;
        default: return 0;
    }
}

// Guards the do_ tables: a type comes straight from a request and must pass here before it is used
// as an index.
bool in_table(int typ) { return typ >= 0 && typ < kDoTypes; }
// Teams 2 and above count as one side; team 0 is on neither, so it matches nothing.
bool on_side(int object_team, int player_team) {
    return (object_team == 1 && player_team == 1) || (object_team >= 2 && player_team >= 2);
}
bool has_wrench(int id) { return Titem::counttypeatplayer(id, kWrench) > 0; }
bool owns_site(int id) {
    for (const auto& o : Tdo::list)
        if (o->typ == kSite && o->player == id) return true;
    return false;
}

// A rotation written as a short: + 1000, truncated; anything not a number
// travels as 0.
int rotation_field(float rot) {
    // The offset keeps rotations down to -1000 from going negative in the unsigned field: 90.7
    // travels as 1090, -45.5 as 954. The clamp comes before the cast because converting a double
    // outside the range of int is undefined.
    const double r = static_cast<double>(rot) + 1000.0;
    return std::isfinite(r) ? static_cast<int>(std::clamp(r, -1e9, 1e9)) : 0;
}

void refuse_console(const Tpl& p, const char16_t* what) { con(u"\u00a9255000000ERROR: " + p.name + what); }

// The operator's list of types nobody may build: "all" or internal names.
bool unbuildable(int typ) {
    // Case and blanks around an entry don't matter. An empty entry, as in "a,,b", would equal an
    // empty internal name, but build_server has turned away types without a name by then.
    const String& list = set_sv_unbuildable;
    if (list.empty()) return false;
    if (lower(list) == u"all") return true;
    const String name = lower(do_iname[typ]);
    for (const auto& entry : split(list, u","))
        if (lower(trimstr(entry)) == name) return true;
    return false;
}

// Turns the result of hud_buildplaceok into an answer code, 0 meaning the place is fine. Buildings
// ask with mode 0, mines with mode 1.
int placement_code(const Tpl& p, int tx, int ty, int mode) {
    switch (hud_buildplaceok(p, tx, ty, mode)) {
        case 0: return kBuildBadTile;
        case -1: return kBuildPlayerClose;
        default: return 0;
    }
}

// A price outside this range makes a type unbuildable for everybody; 16000 is also the cap that
// buying puts on a player's money.
bool price_allowed(int price) { return price >= 0 && price <= 16000; }

bool at_limit(const Tpl& p, int typ) {
    // The three turret types share one limit, so a player with one dual and one triple turret
    // already counts as owning two.
    if (typ == kTurret) {
        const int n = Tdo::counttype(p.id, kTurret, 1) + Tdo::counttype(p.id, kDualTurret, 1) +
                      Tdo::counttype(p.id, kTripleTurret, 1);
        return n >= do_limit[kTurret];
    }
    return Tdo::counttype(p.id, typ, 1) >= do_limit[typ];
}

// A building's code: the first check that fails decides.
int building_code(const Tpl& p, int typ, int price, int tx, int ty) {
    // The order decides what the player is told: without enough money and with an unfinished site
    // he gets 254, not 248. A site is refused as a request because place() alone creates sites, on
    // behalf of another type.
    if (p.money < price) return kBuildNoMoney;
    if (owns_site(p.id)) return kBuildUnfinished;
    if (int c = placement_code(p, tx, ty, 0)) return c;
    if (!price_allowed(price) || typ == kSite) return kBuildNotAllowed;
    if (at_limit(p, typ)) return kBuildLimit;
    return 0;
}

// Unlike a building, a mine needs no finished site and no money check here; build_server asks for
// the matching item instead.
int mine_code(const Tpl& p, int typ, int price, int tx, int ty) {
    if (int c = placement_code(p, tx, ty, 1)) return c;
    if (!price_allowed(price)) return kBuildNotAllowed;
    if (at_limit(p, typ)) return kBuildLimit;
    return 0;
}

// The wall a laser mine hangs on follows from where the player faces; the
// beam code says which way the beam points away from it.
bool laser_wall(float rot, int tx, int ty, int& beam) {
    // The larger of sine and cosine picks the axis, its sign the side. Rotation 90 gives sine 1,
    // so the wall is at tx + 1 with beam 1; 0 gives ty - 1 and beam 0, 180 gives ty + 1 and beam
    // 2, 270 gives tx - 1 and beam 3.
    const double a = static_cast<double>(rot) * std::numbers::pi / 180.0;
    const double s = std::sin(a), c = std::cos(a);
    int wx = tx, wy = ty;
    if (std::fabs(c) < std::fabs(s)) {
        beam = s > 0 ? 1 : 3;
        wx += s > 0 ? 1 : -1;
    } else {
        beam = c < 0 ? 2 : 0;
        wy += c < 0 ? 1 : -1;
    }
    // At the map's edge the wall tile can lie outside, so the bounds are tested before its mode is
    // read.
    if (!map_in_bounds(wx, wy)) return false;
    const int m = map_mode(wx, wy);
    return map_tls_wlkbl.valid(m) && map_tls_wlkbl[m] == 0;
}

// Sets the mine: its delay and one mine item used up.
void use_mine_item(Tpl& p, int item) {
    // The table counts in steps of 40: an entry of 10 sets the timer to 400.
    if (p.firetimer) p.firetimer->reset(weapon_freq[item] * 40);
    Titem::removeone(p.id, item);
    p.knifeslash = 8.0f;
}

// `code` holds either a refusal or the type of the object created; a refusal leaves mode and
// object at 0.
struct Answer {
    int code = 0, mode = 0, object = 0;
    float rot = 0;
};

void answer(const Tpl& p, int tx, int ty, const Answer& a) {
    send_joined([&](Tudp_p& k) {
        k.wbyte(34);
        k.wbyte(static_cast<uint8_t>(p.id));
        k.wbyte(static_cast<uint8_t>(std::min(p.team, 2)));
        k.wbyte(static_cast<uint8_t>(a.code));
        k.wshort(static_cast<uint16_t>(tx));
        k.wshort(static_cast<uint16_t>(ty));
        k.wbyte(static_cast<uint8_t>(a.mode));
        k.wshort(static_cast<uint16_t>(rotation_field(a.rot)));
        // This is the balance after payment, which the builder's client takes over as it stands,
        // so place() must subtract the price before it answers.
        k.wshort(static_cast<uint16_t>(p.money));
        k.wshort(static_cast<uint16_t>(a.object));
    });
}

// Runs on the server from place() and on a client from build_applied. The effects sit at the
// tile's centre: tile 3 gives 3 * 32 + 16 = 112.
void build_effects(int typ, int tx, int ty, int team, int player) {
    const float cx = tx * 32.0f + 16, cy = ty * 32.0f + 16;
    Tp::spawnfx(cx, cy, team, player);
    sfx(sfx_build, 0, cx, cy, 1);
    if (typ == kLaserMine) sfx(sfx_w_minecharge, 0, cx, cy, 0.3f);
}

// The checks passed: the "build" hook, payment and the new object.
void place(int id, int typ, int price, int tx, int ty, float rot) {
    const int r = hook_int(HOOK_BUILD, id, typ, tx, ty, 0, Tdo::getnextfreeid());
    auto p = Tpl::get(id);
    if (!p) return;  // removed by the hook: nothing is built or answered
    // Any result but 0 refuses here, and the players are told; the earlier attempt hook refuses
    // only with 1, and silently.
    if (r != 0) {
        answer(*p, tx, ty, {kBuildScriptRefused, 0, 0, rot});
        return;
    }
    TdoRef o;
    int code;
    // A timed type starts as a site: a turret (8) is announced with code 10, and its site's timer
    // is set to 5000 ms.
    if (const int time = build_time(typ); time > 0) {
        o = Tdo::inibuilding(-1, id, kSite, typ, tx, ty);
        if (o) o->t1 = Ttimer::set(time);
        code = kSite;
    } else if (typ == kBarbedWire) {
        o = Tdo::inibuilding(-1, id, kBarbedWire, 60, tx, ty);
        code = kBarbedWire;
    } else {
        o = Tdo::inibuilding(-1, id, typ, 0, tx, ty);
        if (o && typ == kLaserMine) o->t1 = Ttimer::set(kLaserMineArming);
        code = typ;
    }
    // No object id was free: nothing is built or paid.
    if (!o) {
        answer(*p, tx, ty, {kBuildScriptRefused, 0, 0, rot});
        return;
    }
    p->money = std::max(p->money - price, 0);
    o->team = std::min(p->team, 2);
    o->rot = std::isfinite(rot) ? rot : 0.0f;
    build_effects(typ, tx, ty, o->team, id);
    // Mode and id come from the new object so that clients create theirs under the same id.
    answer(*p, tx, ty, {code, o->mode, o->id, rot});
}

void dismantle(const Tpl& p, int typ) {
    const bool kinds = (typ >= 6 && typ <= 9) || (typ >= 13 && typ <= 15);
    if (!kinds) return;
    auto matches = [typ](int t) {
        // Asking for the turret also takes its dual and triple forms, and asking for the supply
        // takes the super supply.
        return t == typ || (typ == kTurret && (t == kDualTurret || t == kTripleTurret)) ||
               (typ == kSupply && t == kSuperSupply);
    };
    // The ids are gathered first because killing an object may change the list being walked.
    std::vector<int> ids;
    for (const auto& o : Tdo::list)
        if (o->player == p.id && on_side(o->team, p.team) && matches(o->typ)) ids.push_back(o->id);
    const int id = p.id;
    for (const int o : ids) Tdo::kill(o, id);
}

void build_server(int id, int typ, int tx, int ty, int mode, float rot) {
    auto p = Tpl::get(id);
    if (!p) return;
    const int price = in_table(typ) ? do_price[typ] : 0;
    // Dismantling is settled before the attempt hook, so that hook never sees it. 65535 is the
    // largest value of the 16-bit coordinate fields.
    if (tx == kDismantle && ty == kDismantle) {
        dismantle(*p, typ);
        return;
    }
    if (hook_int(HOOK_BUILDATTEMPT, id, typ, tx, ty, mode) == 1) return;
    // A hook may have removed the builder: there is nobody left to build
    // for or to answer about.
    if (!(p = Tpl::get(id))) return;
    if (!in_table(typ) || do_iname[typ].empty()) return;

    if (do_type[typ] != DO_MINE) {
        // Later checks outrank this code: an unbuildable type replaces it, and a missing wrench
        // ends the request with a console line and no answer. The dispenser distance is tested
        // only while nothing else has refused.
        int code = building_code(*p, typ, price, tx, ty);
        if (unbuildable(typ)) code = kBuildUnbuildable;
        if (!has_wrench(id)) {
            refuse_console(*p, u" tries to build without having a wrench!");
            return;
        }
        if (code == 0 && typ == kDispenser &&
            Tdo::sametypetoclose(kDispenser, tx * 32, ty * 32, kDispenserSpacing, p->team))
            code = kBuildDispenserClose;
        if (code != 0) answer(*p, tx, ty, {code, 0, 0, rot});
        else place(id, typ, price, tx, ty, rot);
        return;
    }

    int code = mine_code(*p, typ, price, tx, ty);
    if (typ == kMine) {
        if (Titem::counttypeatplayer(id, kMineItem) <= 0) {
            refuse_console(*p, u" tries to setup a mine without having one!");
            return;
        }
        if (code != 0) {
            answer(*p, tx, ty, {code, 0, 0, rot});
            return;
        }
        use_mine_item(*p, kMineItem);
    } else if (typ == kLaserMine) {
        if (Titem::counttypeatplayer(id, kLaserMineItem) <= 0) {
            refuse_console(*p, u" tries to setup a laser mine without having one!");
            return;
        }
        int beam = 0;
        // The wall follows from the rotation the server holds for the player, not from the one in
        // the request. A missing wall replaces whatever code mine_code gave.
        if (!laser_wall(p->rot, tx, ty, beam)) code = kBuildBadTile;
        if (code != 0) {
            answer(*p, tx, ty, {code, 0, 0, rot});
            return;
        }
        use_mine_item(*p, kLaserMineItem);
        // From here on the rotation is the beam code, 0 to 3, which the object keeps and the
        // answer carries as 1000 to 1003.
        rot = static_cast<float>(beam);
    } else {
        refuse_console(*p, u" tries to build something custom which is not possible!");
        return;
    }
    place(id, typ, price, tx, ty, rot);
}

void build_request(int typ, int tx, int ty, int mode, float rot) {
    send_server(
        [&](Tudp_p& k) {
            // Message 34 has another layout in this direction: it names neither player nor price,
            // since the server looks up the price itself.
            k.wbyte(34);
            k.wbyte(static_cast<uint8_t>(typ));
            k.wshort(static_cast<uint16_t>(tx));
            k.wshort(static_cast<uint16_t>(ty));
            k.wbyte(static_cast<uint8_t>(mode));
            k.wshort(static_cast<uint16_t>(rotation_field(rot)));
        },
        1);
}

// A client creates what its server built.
void build_applied(int id, int side, int code, int tx, int ty, int mode, int money, int object, float rot) {
    // Refusals end here, before the money is touched.
    if (code < 1 || code > 239) return;
    auto p = Tpl::get(id);
    const bool local = p && p == e_player;
    if (local) p->money = money;
    // Tdo::add is given the tile's corner in pixels, while the server's inibuilding calls pass
    // tiles.
    auto o = Tdo::add(object, code, tx * 32, ty * 32);
    if (!o) return;
    o->player = id;
    o->mode = mode;
    o->health = 100;
    o->team = side;
    o->rot = std::isfinite(rot) ? rot : 0.0f;
    // Each client picks its own starting angle for a turret, in place of the one sent.
    if (code == kTurret) o->rot = o->rrot = static_cast<float>(Rand(1, 360));
    build_effects(code, tx, ty, side, id);
    // The object exists even when its builder is unknown here; only the mine's effects on the
    // player need him.
    if (!p || (code != kMine && code != kLaserMine)) return;
    const int item = code == kMine ? kMineItem : kLaserMineItem;
    // Mirrors use_mine_item on the server, but timer and item are touched for the own player only.
    if (local) {
        if (p->firetimer) p->firetimer->reset(weapon_freq[item] * 40);
        Titem::removeone(id, item);
    }
    p->knifeslash = 8.0f;
}

}  // namespace

// Returns 1 for a free place, 0 for a bad tile and -1 when a player stands too close. The tile
// must be the player's own or one of the eight around it, and his own counts only with mode 1.
int hud_buildplaceok(const Tpl& player, int tx, int ty, int mode) {
    if (std::abs(tx - player.tilex) > 1 || std::abs(ty - player.tiley) > 1) return 0;
    if (tx == player.tilex && ty == player.tiley && mode != 1) return 0;
    if (!map_in_bounds(tx, ty)) return 0;
    const int m = map_mode(tx, ty);
    if (!map_tls_wlkbl.valid(m) || map_tls_wlkbl[m] != 1) return 0;
    if (Tdo::checkentity(tx, ty) != 1 || Tdo::checkareaentity(tx, ty, mode) != 1) return 0;
    if (Tdo::getatpos(tx, ty, -1)) return 0;
    // A living player in a team blocks the tile when he is less than 32 from its centre on both
    // axes: for tile column 3, centre 112, that is x between 80 and 144. The builder himself
    // doesn't count.
    const float cx = tx * 32.0f + 16, cy = ty * 32.0f + 16;
    for (const auto& o : Tpl::list)
        if (o.get() != &player && o->team >= 1 && o->health > 0 && std::fabs(o->x - cx) < 32 && std::fabs(o->y - cy) < 32)
            return -1;
    return 1;
}

// On the server and in a request, `team`, `money` and `object` are ignored. When a client applies
// an answer, `typ` carries the answer's code, not the type requested.
void game_build(int id, int team, int typ, int tx, int ty, int mode, int money, int object, float rot, int send) {
    if (e_server == 1) build_server(id, typ, tx, ty, mode, rot);
    else if (send == 1) build_request(typ, tx, ty, mode, rot);
    else build_applied(id, team, typ, tx, ty, mode, money, object, rot);
}

}  // namespace zk
