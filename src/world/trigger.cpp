/*
 * Runs the trigger entities of the map. Te::triggerentities splits an entity's trigger list into
 * names and calls Tee::run for the entities bearing them; Tee::run changes the entity, sends and
 * records the event and then fires that entity's own list, so the two call each other. Ted queues
 * requests by tile until Ted::update fires them. The host works out new states, while a client
 * mostly takes over the state it is given. Tee::list keeps the latest non-zero event of a tile,
 * one record at most.
 */
#include "world/trigger.h"

#include <cmath>
#include <vector>

#include <lua.hpp>

#include "console/con.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/media.h"
#include "core/state.h"
#include "net/udp/udp.h"
#include "world/above.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/match.h"
#include "world/particles.h"
#include "world/player.h"
#include "world/send.h"
#include "world/tiles.h"

namespace zk {

namespace {


// How deep trigger lists may fire one another. A chain that comes back to an
// entity already firing is cut at once; this bounds long chains of distinct
// entities so that they cannot exhaust the stack.
constexpr int kMaxTriggerDepth = 256;
// Shared by the nested triggerentities calls, which raise and lower it in pairs, so it is 0 again
// when the outermost one returns.
int trigger_depth = 0;

bool hosting() { return e_server == 1; }

// Expects state to be 0 or 1. c receives the new state, since that is what gets sent and recorded.
void toggle(Te& e, int& c) {
    e.state = 1 - e.state;
    c = e.state;
}

// 1 stands for team 1, 2 for teams 2 and 3, and other values for teams 1 to 3. Victims are
// gathered first, so that no walk over Tpl::list is open while game_kill runs, and the shared
// pointers keep their records alive.
void kill_team(int which) {
    std::vector<std::shared_ptr<Tpl>> victims;
    for (const auto& p : Tpl::list) {
        if (p->health <= 0) continue;
        bool hit = which == 1 ? p->team == 1 : which == 2 ? (p->team == 2 || p->team == 3) : (p->team >= 1 && p->team <= 3);
        if (hit) victims.push_back(p);
    }
    for (const auto& p : victims) game_kill(p->id, 0, 0, 0, 0, 0, 0);
}

void change_map(const String& name) {
    // The new name is stored before the checks, so the old one is kept for putting back when the
    // map is missing or fails map_check.
    String old = set_sv_map[0];
    set_sv_map[0] = name;
    // The name comes from the map file: only a map inside maps/ may be started.
    if (path_is_safe(name) && is_readable_file(u"maps/" + name + u".map")) {
        if (e_changemap) return;
        // A map that cannot be loaded never ends the running game.
        if (!map_check(name, u"maps/")) {
            set_sv_map[0] = old;
            return;
        }
        menu_changeserveroptionsmap();
        game_changemap(0, 1, name);
        if (hosting()) set_sv_map[1] = set_sv_map[0];
    } else {
        con(String(kRed) + u"LOAD MAP: 'maps/" + name + u".map' does not exist");
        set_sv_map[0] = old;
    }
}

void game_action(const Te& e) {
    int action = e.ints[0];
    // Actions 0 to 3 end the round and are ignored once a round end is set; the kills and the map
    // change are not held back by it.
    if (action >= 0 && action <= 3 && game_roundend_mode_set != 0) return;
    switch (action) {
        case 0: game_roundend_mode(3, 3, 3000, 0); break;
        case 1: game_roundend_mode(1, 1, 3000, 0); break;
        case 2: game_roundend_mode(2, 2, 3000, 0); break;
        case 3: {
            // A text of "10" announces 10 sec and passes a delay of 10000; 0 passes no delay and
            // sends the other message.
            int n = to_int(e.strs[0]);
            if (n != 0) game_message(0, 2, u"Round Restart in " + str(n) + u" sec", 1, 0);
            else game_message(0, 20, u"5", 1, 0);
            game_roundend_mode(5, 0, n * 1000, 0);
            break;
        }
        case 4: kill_team(1); break;
        case 5: kill_team(2); break;
        case 6: kill_team(3); break;
        case 7: change_map(e.strs[0]); break;
        default: break;
    }
}

// Reads the truth of the script global without running any script code.
// Kept free of objects with destructors: Lua may leave it with longjmp.
int trigger_if_global(lua_State* L) {
    lua_pushstring(L, "_zentrik_trigger_if");
    lua_rawget(L, LUA_GLOBALSINDEX);
    // Lua takes nil and false as false and everything else as true, so a condition that yields 0
    // holds.
    int truth = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return truth;
}

bool script_condition(const Te& e) {
    if (e.strs[0].empty()) {
        con(String(kRed) + u"TRIGGER ERROR: Trigger_If @ tile " + str(e.x) + u"|" + str(e.y) + u" has no condition!");
        return false;
    }
    if (!lua_state()) {
        con(String(kRed) + u"TRIGGER ERROR: Failed to check Trigger_If condition. Lua engine not initialized.");
        return false;
    }
    if (set_sv_luamap != 1) return false;
    // The condition is an expression placed behind an assignment: "score > 3" runs as
    // "_zentrik_trigger_if=score > 3". lua_state() is asked again after the run instead of reusing
    // the earlier result.
    lua_pmapcmd(u"_zentrik_trigger_if=" + e.strs[0]);
    return lua_state() && trigger_if_global(lua_state()) != 0;
}

// Remaining round time in seconds, as the round clock shows it.
double round_time_left() {
    int32_t start = game_roundstart ? game_roundstart->time : 0;
    // Subtracting as unsigned gives the right difference even when the 32-bit clock has wrapped.
    // With a round time of 5 and 12.7 seconds passed, floor gives 12 and the result is 300 - 12 =
    // 288; it drops below zero when the round runs over.
    float passed = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(start))) / 1000.0f;
    return static_cast<double>(set_sv_roundtime[1] * 60 - static_cast<int>(std::floor(passed)));
}

bool mode_has_timer() {
    int mode = set_sv_gamemode[1];
    return gmode_timing.valid(mode) && gmode_timing[mode] == 1;
}

// ints[0] picks the test and the other ints are its operands. The counting tests come in "at
// least" and "at most" pairs, and an equal count satisfies both. Tests 3 and 4 both fail when
// there is no entity on the tile.
bool condition(const Te& e) {
    const auto& i = e.ints;
    switch (i[0]) {
        case 0: return script_condition(e);
        case 1: return Tpl::count_in_area(i[2], i[3], i[4], i[5]) >= i[1];
        case 2: return Tpl::count_in_area(i[2], i[3], i[4], i[5]) <= i[1];
        case 3: {
            auto t = Te::get(i[1], i[2]);
            return t && t->state == 0;
        }
        case 4: {
            auto t = Te::get(i[1], i[2]);
            return t && t->state == 1;
        }
        case 5: return Tpl::count_living(1) >= i[1];
        case 6: return Tpl::count_living(2) >= i[1];
        case 7: return Tpl::count_living(1) <= i[1];
        case 8: return Tpl::count_living(2) <= i[1];
        // Without a round timer the time cannot run out, so "at least" holds here and "at most"
        // fails in the next case.
        case 9: return !mode_has_timer() || round_time_left() >= static_cast<double>(i[1]);
        case 10: return mode_has_timer() && round_time_left() <= static_cast<double>(i[1]);
        case 11: return items_count_at_tile(i[2], i[3], 0) >= i[1];
        case 12: return items_count_at_tile(i[2], i[3], 0) <= i[1];
        case 13: return object_at_tile(i[1], i[2], 1);
        case 14: return !object_at_tile(i[1], i[2], 1);
        default: return false;
    }
}

void send_event(int x, int y, int c) {
    send_joined([&](Tudp_p& p) {
        p.wbyte(31);
        p.wshort(static_cast<uint16_t>(x));
        p.wshort(static_cast<uint16_t>(y));
        p.wbyte(static_cast<uint8_t>(c & 0xFF));
    });
}

// An event of 0 is stored as the absence of a record. The walk ends at the first match, which
// suffices with one record for a tile and also means the iterator is not used after the removal.
void record_event(int x, int y, int c) {
    for (auto it = Tee::list.begin(); it != Tee::list.end(); ++it) {
        if ((*it)->x != x || (*it)->y != y) continue;
        if (c == 0) Tee::list.remove(it.link());
        else (*it)->event = c;
        return;
    }
    if (c == 0) return;
    auto r = std::make_shared<Tee>();
    r->x = x;
    r->y = y;
    r->event = c;
    Tee::list.add(r);
}

// The closing check of a dynamic wall; false when the wall may not close.
bool dynwall_may_close(const Te& e) {
    bool blocked = false;
    std::vector<std::shared_ptr<Tpl>> victims;
    for (const auto& p : Tpl::list) {
        if (p->health <= 0 || p->team <= 0 || p->tilex != e.x || p->tiley != e.y) continue;
        // With a non-zero ints[2] a living team member on the tile holds the wall open; with 0
        // those standing there are killed instead.
        if (e.ints[2] != 0) {
            blocked = true;
            break;
        }
        victims.push_back(p);
    }
    for (const auto& p : victims) game_kill(p->id, 0, 0, 239, 0, 0, 0);
    if (!hostages_let_wall_close(e.x, e.y, e.ints[2])) return false;
    return !blocked;
}

}  // namespace

// Requests are not merged: two for the same tile fire its entity twice.
void Ted::add(int x, int y) {
    auto t = std::make_shared<Ted>();
    t->x = x;
    t->y = y;
    list.add(t);
}

void Ted::update() {
    if (list.empty()) return;
    // Moved to a second list first, so requests added while these fire wait in the emptied list
    // for the next update and cannot keep this loop running.
    for (const auto& t : list) tr_list.add(t);
    list.clear();
    for (auto it = tr_list.begin(); it != tr_list.end(); ++it) {
        const auto t = *it;
        // Taken out before firing, with t holding the record. The entity is looked up at this
        // point, so a request whose entity has gone does nothing.
        tr_list.remove(it.link());
        if (auto e = Te::get(t->x, t->y)) e->triggerentities(1);
    }
}

void Ted::freeall() {
    list.clear();
    tr_list.clear();
}

void Te::triggerentities(int broadcast) {
    // With e_server 0 a broadcasting call is dropped, because there the results of a chain arrive
    // as events from the host.
    if ((e_server == 0 && broadcast != 0) || trigger.empty()) return;
    // A chain that comes back to this entity, or runs too deep, stops here.
    if (firing || trigger_depth >= kMaxTriggerDepth) return;
    // Held while the chain runs: a breakable in it may leave the list.
    TeRef self = weak_from_this().lock();
    firing = 1;
    ++trigger_depth;
    // A copy, so the walk does not depend on trigger staying unchanged while hooks and entities
    // run.
    const String list_text = trigger;
    for (const auto& raw : split(list_text, u",")) {
        String piece = trimstr(raw);
        // A result of 1 ends the whole list, not just this name. It must be a break and not a
        // return, because the depth and the firing mark are undone after the loop.
        if (hook_int(HOOK_TRIGGER, piece, false) == 1) break;
        if (piece.empty()) continue;
        // The walk survives entities leaving the list while they fire.
        for (auto it = Te::list.begin(); it != Te::list.end(); ++it) {
            TeRef e = *it;
            // Several entities may share a name: for "door, light" those named door run in list
            // order before those named light.
            if (e->name == piece) Tee::run(e->x, e->y, 1, 0, broadcast, 1, 0);
        }
    }
    --trigger_depth;
    firing = 0;
}

// In the switch, a return means that nothing is sent, recorded or fired through the steps at the
// end, while a break leads to them. c is the state they use, and 0 clears the record. A non-zero
// replay applies the event without the effects of types 17 and 25. On the host a tile without an
// entity still has its event sent and recorded.
void Tee::run(int x, int y, int event, int replay, int broadcast, int hook, int player) {
    if (hook == 1 && hook_int(HOOK_TRIGGERENTITY, x, y) == 1) return;
    TeRef e = Te::get(x, y);
    std::vector<TeRef> fire;
    int c = event;
    const bool server = hosting();
    const float cx = static_cast<float>(x * 32 + 16), cy = static_cast<float>(y * 32 + 16);

    if (!e && !server) return;
    if (e) {
        Te& t = *e;
        switch (t.typ) {
            case 15:
                if (!server) {
                    t.state = event;
                    return;
                }
                toggle(t, c);
                fire.push_back(e);
                break;
            case 17:
                t.ints[0] = event;
                if (replay == 0 && event != 0) {
                    Tp::spawnfx(cx, cy, event, 0);
                    sfx(sfx_dominate, 0, cx, cy, 1);
                    if (server) fire.push_back(e);
                }
                if (!server) return;
                c = event;
                break;
            case 21:
                if (!server) {
                    t.state = event;
                    return;
                }
                // Spawned when item_at_tile finds none of that kind here, so repeated triggering
                // does not pile up items.
                if (t.ints[1] == 3 && item_at_tile(x, y, t.ints[0]) == 0) game_spawnitem(t.ints[0], x, y, -1, 0, -1, -1);
                toggle(t, c);
                break;
            case 23:
                if (t.ints[1] == 1) {
                    t.chan = t.playsound(t.ints[2] == 1, to_float(t.strs[1]));
                    if (!server) return;
                    // A sound played once leaves no lasting state, so the clients are told but no
                    // record remains.
                    c = 0;
                } else {
                    if (!server) {
                        t.state = event;
                        return;
                    }
                    toggle(t, c);
                }
                break;
            case 25:
                if (replay == 0 && event == 1) {
                    Tp::killbreakable(x, y, t.ints[0], t.ints[2]);
                    if (t.ints[3] == 1) {
                        Tp::explosion(cx, cy, t.ints[4], 5);
                        if (server) game_explosion(x * 32 + 16, y * 32 + 16, 0, 0, 0, 1, t.ints[4], t.ints[5]);
                    }
                    if (server) {
                        fire.push_back(e);
                        hook_run(HOOK_BREAK, x, y, player);
                    }
                }
                // Must precede map_update, which sets mode 1 for a type 25 entity still in the
                // list. e keeps the entity alive for t and for the firing at the end.
                Te::list.remove(e.get());
                Tp::freeonwall(x, y);
                map_update(1, 1, 1, x - 1, y - 1, x + 1, y + 1);
                if (!server) return;
                break;
            case 26:
                Tp::explosion(cx, cy, t.ints[0], 5);
                if (!server) return;
                // The host adds the game explosion to the visual one above; with c = 0 the event
                // is sent but not kept, so this entity can go off again.
                game_explosion(x * 32 + 16, y * 32 + 16, 0, 0, 0, 0, t.ints[0], t.ints[1]);
                c = 0;
                break;
            case 30: {
                if (!server) {
                    t.state = event;
                    return;
                }
                buildings_toggle(x, y, t.ints[0], static_cast<float>(t.ints[2]), t.ints[1], t.state);
                return;
            }
            case 31: {
                if (!server) return;
                if (map_in_bounds(x, y))
                    npc_trigger_spawn(x, y, cx, cy, static_cast<float>(t.ints[0]), t.ints[1], t.ints[2]);
                return;
            }
            case 33:
                // The light itself lives on the clients.
                if (!server) {
                    t.state = event;
                    return;
                }
                toggle(t, c);
                break;
            case 71:
                if (!server) {
                    t.state = event;
                    Tp::freeonwall(x, y);
                    map_update(1, 1, 1, x - 1, y - 1, x + 1, y + 1);
                    return;
                }
                // State 1 is open, so this toggle would close the wall. A refusal leaves the state
                // as it was and sends nothing.
                if (t.state == 1 && !dynwall_may_close(t)) return;
                toggle(t, c);
                Tp::freeonwall(x, y);
                map_update(1, 1, 1, x - 1, y - 1, x + 1, y + 1);
                if (t.ints[1] == 4) {
                    std::vector<std::shared_ptr<Tpl>> inside;
                    for (const auto& p : Tpl::list)
                        if (p->health > 0 && p->team > 0 && p->tilex == x && p->tiley == y) inside.push_back(p);
                    for (const auto& p : inside) {
                        // Tile -1 cannot equal the tile they stand on, so the stored position
                        // differs from the real one when tilepos(0) runs.
                        p->tilex = -1;
                        p->tiley = -1;
                        p->tilepos(0);
                    }
                }
                break;
            case 72:
                if (!server) return;
                c = 0;
                break;
            case 73:
                if (server) game_action(t);
                return;
            case 94:
                if (!server) return;
                if (!t.timer) t.timer = Ttimer::set(0);
                else t.timer->reset(0);
                t.state = 1;
                return;
            case 95:
                if (!server) return;
                if (t.state == 0) {
                    // Set before firing, so later runs find state 1 and do nothing: the list fires
                    // once.
                    t.state = 1;
                    t.triggerentities(1);
                }
                return;
            case 96:
                if (server && condition(t)) t.triggerentities(1);
                return;
            default:
                if (!server) {
                    t.state = event;
                    return;
                }
                toggle(t, c);
                break;
        }
    }

    // Sent and recorded before the chain fires, so this event is written ahead of those it causes.
    // The chain runs with broadcast 1 even when this call had 0.
    if (broadcast == 1) send_event(x, y, c);
    record_event(x, y, c);
    for (const auto& f : fire) f->triggerentities(1);
}

void Tee::triggerstart() {
    // Collected first, because a fired chain may remove entities from Te::list. Passing 0 keeps
    // the directly named entities' events from being sent and lets a client pass the check in
    // triggerentities too.
    std::vector<TeRef> starts;
    for (const auto& e : Te::list)
        if (e->typ == 90) starts.push_back(e);
    for (const auto& e : starts) e->triggerentities(0);
}

void Tee::freeall() { list.clear(); }

}  // namespace zk
