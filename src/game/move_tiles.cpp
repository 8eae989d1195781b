// The rules of the tile a player enters: deadly tiles, pick-ups, the map
// entities and zones of the tile and the dynamic objects on it. The entity
// rules and the object rules are two tables, walked in list order, one row
// per rule. Any rule may remove or kill the player (hooks, kills, damage,
// teleports): after each he is looked up again and the walk stops when he
// is gone or dead.
#include <algorithm>
#include <memory>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/events.h"
#include "core/language.h"
#include "core/random.h"
#include "core/state.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/modes.h"
#include "game/move.h"
#include "game/player.h"
#include "objects/dynobject.h"
#include "objects/item.h"
#include "world/entity.h"
#include "world/tiles.h"
#include "world/trigger.h"

namespace zk {

namespace {

// Kill causes of this step.
constexpr int kCauseEntity = 239;
constexpr int kCauseDeadly = 240;  // + the deadly tile mode - 50
constexpr int kCauseGateField = 254;
constexpr int kCauseWire = 255;

// The player entering a tile, with what the rules read of him.
struct Entered {
    // Holds the record itself, so its fields stay readable after a rule has taken the player out
    // of Tpl::list. Whether he still plays is a question for on() and present().
    std::shared_ptr<Tpl> p;
    int id = 0;
    int tx = 0, ty = 0;
    int mode = 1;  // 0 when a teleport placed him
    // Taken before the first rule. A player who enters dead still runs through the rules, because
    // on() counts a death only for one who came in alive.
    bool was_alive = false;
    // Still in the game, and not killed by a rule: the rules go on.
    bool on() const { return Tpl::get(id) == p && (!was_alive || p->health > 0); }
    bool present() const { return Tpl::get(id) == p; }
    // 1 T, 2 CT (and VIP).
    int side() const { return p->team == 1 ? 1 : 2; }
};

bool team_modes() { return gmode_flag(gmode_teams, gmode_current()) == 1; }
bool respawn_modes() { return gmode_flag(gmode_respawn, gmode_current()) == 1; }
bool round_decided() { return game_roundend_mode_set != 0; }
// Side 1 looks among team 1, other values among teams 2 and up. Captures ask it about the opposing
// side: while an opponent holds a flag, bringing one home does not count.
bool carries_flag(int team_side) {
    for (const auto& q : Tpl::list)
        if (q->flag == 1 && (team_side == 1 ? q->team == 1 : q->team > 1)) return true;
    return false;
}

// ---- Entity rules ----

void take_flag(Entered& in, Te& e, int flag_type) {
    // A hook result of 1 vetoes the take. The hook may also have removed the player, so he is
    // checked before the flag item is made; otherwise the item would be left lying on the base.
    if (hook_int(HOOK_FLAGTAKE, in.id, in.p->team, in.tx, in.ty) == 1 || !in.present()) return;
    auto item = Titem::add(-1, flag_type, e.x, e.y);
    game_collect(in.id, item->id, 0, 0, 0, 0);
    Tee::run(e.x, e.y, 1, 0, 1, 0, 0);
}

void capture(Entered& in, int side) {
    if (hook_int(HOOK_FLAGCAPTURE, in.id, in.p->team, in.tx, in.ty) == 1 || !in.present()) return;
    // Side 1 ends the round with mode 40, side 2 with 41. The rewards follow, and the player is
    // checked again after each call that may remove him.
    game_roundend_mode(side, 39 + side, 3000, 0);
    if (!in.present()) return;
    // game_playerdata takes the new total, not the gain: score 5 is set to 8.
    if (set_sv_mapgoalscore == 1) game_playerdata(in.id, 1, in.p->score + 3);
    if (!in.present()) return;
    game_playerdata(in.id, 2, in.p->money + 1000);
}

void hint(const Entered& in, const char16_t* number) { game_message(0, 30, number, 1, in.id); }

// Takes the point for the player's side when enough of his side and no enemy are within 150 pixels
// of him, himself counted. When the numbers fall short he gets a hint and nothing changes.
void dominate(Entered& in, Te& e) {
    const int s = in.side();
    int own = 0, enemy = 0;
    for (const auto& q : Tpl::list) {
        if (q->health <= 0 || q->team <= 0) continue;
        const float dx = q->x - in.p->x, dy = q->y - in.p->y;
        if (dx * dx + dy * dy >= 150.0f * 150.0f) continue;
        ((q->team == 1 ? 1 : 2) == s ? own : enemy) += 1;
    }
    // More than ints[1] own players are needed, unless the whole side is already here. With
    // ints[1] 1 and one player near, a side of three gets hint 2, while a side of one goes on.
    const int r = e.ints[1];
    if (own <= r) {
        const int total = respawn_modes() ? (s == 1 ? Tpl::count_t() : Tpl::count_ct()) : Tpl::count_living(s);
        if (total > own) return hint(in, r == 1 ? u"2" : u"3");
    }
    if (enemy != 0) return hint(in, u"1");
    if (round_decided()) return;
    if (hook_int(HOOK_DOMINATE, in.id, in.p->team, in.tx, in.ty) == 1 || !in.present()) return;
    Tee::run(e.x, e.y, s, 0, 1, 0, 0);
    if (!in.present()) return;
    game_playerdata(in.id, 2, in.p->money + 300);
    if (!in.present()) return;
    // One point of type 17 in other hands is enough to keep the round going. Otherwise side 1 ends
    // it with mode 50, side 2 with 51.
    for (const auto& d : Te::list)
        if (d->typ == 17 && d->ints[0] != s) return;
    game_roundend_mode(s, 49 + s, 3000, 0);
}

// Whether the team gate stops p: it names him, and no enabled exception lets
// him pass.
bool gate_stops(const Entered& in, const Te& e) {
    const Tpl& p = *in.p;
    const int named = e.ints[2];
    // ints[2] names whom the gate stops: 0 everybody, 1 teams 2 and up, 2 team 1. This is the
    // reverse of the numbering of side().
    if (!(named == 0 || (named == 1 && p.team > 1) || (named == 2 && p.team == 1))) return false;
    // Each of ints[3] to ints[8] switches one exception on, and one that fits is enough: team 3
    // passes when ints[6] is 1.
    const bool exempt = (e.ints[3] == 1 && p.flag == 1) || (e.ints[4] == 1 && p.bomb == 1) ||
                        (e.ints[5] == 1 && p.defuse == 1) || (e.ints[6] == 1 && p.team == 3) ||
                        (e.ints[7] == 1 && p.gasmask == 1) || (e.ints[8] == 1 && p.nv == 1);
    return !exempt;
}

// The row for this action asks for mode 1, so a player whom a teleport placed on another such
// entity is not sent on. Two entities aimed at each other would otherwise pass him to and fro.
void teleport_entity(Entered& in, Te& e) {
    const int dx = e.ints[0], dy = e.ints[1];
    if (dx < 0 || dy < 0 || dx > map_xsize || dy > map_ysize || !map_mode.valid(dx, dy)) {
        con(u"\u00A9255000000Error: entity func_teleport destination is out of map bounds");
        return;
    }
    const int mode = map_mode(dx, dy);
    const int walkable = map_tls_wlkbl.valid(mode) ? map_tls_wlkbl[mode] : 0;
    if (walkable != 1 && walkable != -1) {
        con(u"\u00A9255000000Error: entity func_teleport destination is a wall/obstacle");
        return;
    }
    // Tile to pixel, plus half of 32 to reach the centre: tile 3 becomes 112.
    game_setpos(in.id, dx * 32 + 16, dy * 32 + 16, 0);
}

struct EntityRule {
    int typ;
    bool (*applies)(const Entered&, const Te&);
    void (*act)(Entered&, Te&);
    bool trigger;  // the entity's trigger list fires after the action
};

// Rows of one type are tried from the top, and the first that applies is the one that acts. The
// last row does nothing itself: it is there for its trigger.
const EntityRule kEntityRules[] = {
    // Capture the flag: ints[0] 1 is the CT base (blue flag), 0 the T base.
    {15, [](const Entered& in, const Te& e) { return e.ints[0] == 1 && e.state == 0 && in.p->team == 1 && in.p->flag == 0; },
     [](Entered& in, Te& e) { take_flag(in, e, 71); }, false},
    {15,
     [](const Entered& in, const Te& e) {
         return e.ints[0] == 1 && e.state == 0 && in.p->team > 1 && in.p->flag == 1 && !carries_flag(1) && !round_decided();
     },
     [](Entered& in, Te&) { capture(in, 2); }, false},
    {15, [](const Entered& in, const Te& e) { return e.ints[0] == 0 && e.state == 0 && in.p->team > 1 && in.p->flag == 0; },
     [](Entered& in, Te& e) { take_flag(in, e, 70); }, false},
    {15,
     [](const Entered& in, const Te& e) {
         return e.ints[0] == 0 && e.state == 0 && in.p->team == 1 && in.p->flag == 1 && !carries_flag(2) && !round_decided();
     },
     [](Entered& in, Te&) { capture(in, 1); }, false},
    {17, [](const Entered& in, const Te& e) { return e.ints[0] != in.side(); }, dominate, false},
    {20, [](const Entered& in, const Te& e) { return e.state == 0 && gate_stops(in, e); },
     [](Entered& in, Te&) { game_kill(in.id, 0, 0, kCauseEntity, 0, 0, 0); }, true},
    {26, [](const Entered&, const Te& e) { return e.ints[2] == 0; },
     [](Entered&, Te& e) { Tee::run(e.x, e.y, 1, 0, 1, 0, 0); }, true},
    {27, [](const Entered&, const Te& e) { return e.state == 0 && e.ints[1] > 0; },
     [](Entered& in, Te& e) { game_damage(in.id, 0, e.ints[0], 0, kCauseEntity, 0, 0); }, false},
    {70, [](const Entered& in, const Te& e) { return e.state == 0 && in.mode == 1; }, teleport_entity, true},
    {91,
     [](const Entered& in, const Te& e) {
         const int who = e.ints[0];
         return e.state == 0 && (who == 0 || (who == 1 && in.p->team == 1) || (who == 2 && in.p->team > 1));
     },
     [](Entered&, Te&) {}, true},
};

// Team gates and hurt zones cover an area from their tile; the others only
// their tile.
bool entity_covers(const Te& e, int tx, int ty) {
    int w = 1, h = 1;
    // Type 27 keeps its size two places further on, because ints[0] is its damage and ints[1] its
    // switch.
    if (e.typ == 20) w = e.ints[0], h = e.ints[1];
    else if (e.typ == 27) w = e.ints[2], h = e.ints[3];
    else return e.x == tx && e.y == ty;
    // Both ends belong to the area: x 10 and width 3 cover tiles 10 to 12. A width or height below
    // 1 counts as 1.
    return tx >= e.x && tx <= e.x + std::max(w - 1, 0) && ty >= e.y && ty <= e.y + std::max(h - 1, 0);
}

// ---- Object rules ----

void damage_by_object(Entered& in, Tdo& o, int attacker, int cause) {
    const int object = o.id;
    game_damage(in.id, attacker, 20, 0, cause, 0, object);
}

void wire(Entered& in, Tdo& o) {
    // The damage call may lead to the object's removal, so the id is kept and the object looked up
    // again before it is worn by 60.
    const int id = o.id;
    damage_by_object(in, o, o.player, kCauseWire);
    if (auto w = Tdo::get(id)) w->damage(60, 0, 0);
    Tdo::getdata(id, 5, nullptr, 0);
}

void gate_field(Entered& in, Tdo& o) {
    const Tpl& p = *in.p;
    // Without team play a field hurts everybody but its owner; the comparison of sides comes on
    // top. A field of team 0 that matches neither test also hurts, then with attacker 0.
    const bool other_owner = !team_modes() && o.player != p.id;
    const bool other_side = (p.team == 1 && o.team == 2) || (p.team > 1 && o.team == 1);
    const int id = o.id;
    if (other_owner || other_side) damage_by_object(in, o, o.player, kCauseGateField);
    else if (o.team == 0) damage_by_object(in, o, 0, kCauseGateField);
    else return;
    if (auto g = Tdo::get(id)) g->damage(100, 0, 0);
}

void send_text(const Entered& in, int text) { game_message(0, 1, lv(text) + u"@C", 1, in.id); }

void teleporter(Entered& in, Tdo& o) {
    if (o.mode != 1) return send_text(in, 807);
    std::vector<TdoRef> exits;
    TdoRef own;
    // Exits are type 14 of the entrance's team. The first one placed by the entrance's owner is
    // preferred, which needs a team above 0; failing that, one of the exits is drawn at random.
    for (const auto& x : Tdo::list) {
        if (x->typ != 14 || x->team != o.team) continue;
        exits.push_back(x);
        if (!own && x->team > 0 && x->player == o.player) own = x;
    }
    if (!own && !exits.empty()) own = exits[static_cast<size_t>(Rand(0, static_cast<int>(exits.size()) - 1))];
    if (!own) return send_text(in, 806);
    const int entrance = o.id;
    game_fx(3, in.id, 0, entrance, own->id, 0, 0, 0, u"");
    game_setpos(in.id, static_cast<int>(own->x) + 16, static_cast<int>(own->y) + 16, 0);
    if (set_sv_teleportreload > 0) Tdo::getdata(entrance, 6, nullptr, 1);
}

// Types 22 and 23 form a pair: the player goes to the first portal of the other type with the same
// owner. The loop ends right after the move, as the move may change the list it walks.
void portal(Entered& in, Tdo& o) {
    const int other_typ = o.typ == 22 ? 23 : 22;
    for (const auto& x : Tdo::list)
        if (x->typ == other_typ && x->player == o.player) {
            game_fx(3, in.id, 0, o.id, x->id, 0, 0, 0, u"");
            game_setpos(in.id, static_cast<int>(x->x) + 16, static_cast<int>(x->y) + 16, 0);
            return;
        }
}

struct ObjectRule {
    int typ;
    bool on_tile;  // only an object standing on the entered tile
    bool (*applies)(const Entered&, const Tdo&);
    void (*act)(Entered&, Tdo&);
};

bool always(const Entered&, const Tdo&) { return true; }
// Mode 0 is excluded so that somebody set down on the far portal is not sent straight back.
bool walked_in(const Entered& in, const Tdo&) { return in.mode == 1; }

const ObjectRule kObjectRules[] = {
    {2, true, always, wire},
    {6, true, always, gate_field},
    {13, true,
     [](const Entered& in, const Tdo& o) {
         return in.mode == 1 && (!team_modes() || in.p->team == 0 || o.sameteam(in.p.get()) == 1);
     },
     teleporter},
    {20, true,
     [](const Entered& in, const Tdo& o) {
         // Outside team play, or when the object belongs to team 0, whoever steps on it sets it
         // off, its owner included. In team play just the other side does.
         if (!team_modes() || o.team == 0) return true;
         return (in.p->team == 1 && o.team > 1) || (in.p->team > 1 && o.team == 1);
     },
     [](Entered&, Tdo& o) { Tdo::kill(o.id, 0); }},
    {21, false, [](const Entered& in, const Tdo& o) { return o.mode == 1 && o.inlasermine(in.tx, in.ty) == 1; },
     [](Entered&, Tdo& o) { Tdo::kill(o.id, 0); }},
    {22, true, walked_in, portal},
    {23, true, walked_in, portal},
};

bool object_on(const Tdo& o, int tx, int ty) {
    return static_cast<int>(o.x) / 32 == tx && static_cast<int>(o.y) / 32 == ty;
}

// The rules of the server, in their order, until the player is gone or a
// rule killed him.
void run_rules(Entered& in, bool inside) {
    hook_run(HOOK_MOVETILE, in.id, in.tx, in.ty);
    if (!in.present()) return;

    if (inside && map_mode.valid(in.tx, in.ty)) {
        const int mode = map_mode(in.tx, in.ty);
        if (mode >= 50 && mode <= 53) {
            // Mode 52 gives cause 242. The step ends here, so nothing is picked up and no entity
            // or object acts.
            game_kill(in.id, 0, 0, kCauseDeadly + mode - 50, 0, 0, 0);
            return;
        }
    }

    if (Titem::getattile(in.tx, in.ty, 0) == 1 && in.p->team > 0 && in.p->health > 0) {
        // The ids are gathered first because collecting changes Titem::list. An item that an
        // entity hands out anew during the pick-up is not collected in this step, and an id gone
        // meanwhile is ignored by game_collect.
        std::vector<int> here;
        for (const auto& i : Titem::list)
            if (i->player == 0 && i->x == in.tx && i->y == in.ty) here.push_back(i->id);
        for (int item : here) {
            game_collect(in.id, item, 0, 0, 0, 0);
            if (!in.present()) return;
        }
    }

    if (inside && map_entity.valid(in.tx, in.ty) && map_entity(in.tx, in.ty) != 0) {
        if (in.p->team == 3 && in.p->health > 0 && Te::inzone(in.tx, in.ty, 6) == 1) {
            hook_run(HOOK_VIPESCAPE, in.id, in.tx, in.ty);
            if (!in.present()) return;
            if (!round_decided()) game_roundend_mode(11, 11, 3000, 0);
            if (!in.present()) return;
        }
        for (const auto& e : Te::list) {
            if (!entity_covers(*e, in.tx, in.ty)) continue;
            for (const auto& rule : kEntityRules) {
                if (rule.typ != e->typ || !rule.applies(in, *e)) continue;
                rule.act(in, *e);
                // Fires whatever became of the action, also when it killed or removed the player;
                // the check for him follows afterwards.
                if (rule.trigger) e->triggerentities(1);
                break;
            }
            if (!in.on()) return;
        }
    }

    for (const auto& o : Tdo::list) {
        for (const auto& rule : kObjectRules) {
            if (rule.typ != o->typ || (rule.on_tile && !object_on(*o, in.tx, in.ty)) || !rule.applies(in, *o)) continue;
            rule.act(in, *o);
            break;
        }
        if (!in.on()) return;
    }

    Tpl& p = *in.p;
    if (p.health > 0 && p.bot == 1 && p.ai_item_rebound == 1) {
        p.ai_item_rebound = 0;
        p.ai_item_scan = Rand(5, 9);
    }
}

}  // namespace

void Tpl::tilepos(int mode) {
    const int tx = static_cast<int>(x) / 32, ty = static_cast<int>(y) / 32;
    if (tx == tilex && ty == tiley) return;
    // Stored before the rules run: a rule that leads back here with the same position then stops
    // at the line above. A client also keeps its tile, but goes no further.
    tilex = tx;
    tiley = ty;
    if (e_server != 1) return;
    Entered in;
    in.p = Tpl::get(id);
    // A record outside the player list takes part in no rule.
    if (!in.p || in.p.get() != this) return;
    in.id = id;
    in.tx = tx;
    in.ty = ty;
    in.mode = mode;
    in.was_alive = health > 0;
    // Division rounds towards zero, so pixels -31 to -1 fall on tile 0 and still count as inside;
    // -32 would be tile -1.
    const bool inside = static_cast<int>(x) >= -31 && static_cast<int>(y) >= -31 && tx <= map_xsize && ty <= map_ysize;
    run_rules(in, inside);
}

}  // namespace zk
