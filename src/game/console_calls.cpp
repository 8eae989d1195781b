// What the console reads and changes of the player records, and its way to
// send a message: the console's handlers reach the game through these
// (console/above.h).
#include "console/above.h"
#include "core/frameclock.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/stats.h"
#include "game/send.h"
#include "objects/item.h"

namespace zk {

namespace {

// Copies the record into a separate value, so writing to the result leaves the player untouched;
// the player_set functions below are the way to change the record.
PlayerFacts facts_of(const Tpl& p) {
    PlayerFacts f;
    f.id = p.id;
    f.name = p.name;
    f.team = p.team;
    f.health = p.health;
    f.bot = p.bot;
    f.ip = p.ip;
    f.port = p.port;
    f.con = p.con;
    f.korbid = p.korbid;
    f.steamid = p.steamid;
    // With no held weapon the type is -1, which also keeps the empty pointer from being followed.
    f.weapon = p.weapon ? p.weapon->typ : -1;
    f.prevwpn = p.prevwpn;
    f.nv = p.nv;
    f.flashlight = p.flashlight;
    f.votekick = p.votekick;
    f.votemap = p.votemap;
    f.lastvote = p.lastvote;
    return f;
}

// The one null check shared by the three lookups below: an empty pointer becomes nullopt, so
// facts_of can take its player by reference.
std::optional<PlayerFacts> facts_or_none(const std::shared_ptr<Tpl>& p) {
    if (p) return facts_of(*p);
    return std::nullopt;
}

}  // namespace

std::vector<PlayerFacts> players_facts() {
    std::vector<PlayerFacts> out;
    for (const auto& p : Tpl::list) out.push_back(facts_of(*p));
    return out;
}

std::optional<PlayerFacts> player_facts(int id) { return facts_or_none(Tpl::get(id)); }
std::optional<PlayerFacts> player_by_text(StringView text) { return facts_or_none(Tpl::getbystring(text)); }
std::optional<PlayerFacts> local_player() { return facts_or_none(e_player); }

// False both for an id without a player and for a player who lacks the item; the first test must
// come before getweapon is called on the pointer.
bool player_has_item(int id, int typ) {
    auto p = Tpl::get(id);
    return p && p->getweapon(typ);
}

// The callback writes the packet's contents; the two flags are passed on unchanged.
void send_to_joined(const std::function<void(Tudp_p&)>& write, int reliable, int isnew) {
    send_joined(write, reliable, isnew);
}

void send_to_player(int id, const std::function<void(Tudp_p&)>& write, int reliable, int isnew) {
    send_to(id, write, reliable, isnew);
}

void send_to_server(const std::function<void(Tudp_p&)>& write, int reliable) { send_server(write, reliable); }

// An id without a player is silently ignored, here and in the two setters that follow. They change
// the record only and send nothing.
void player_set_votekick(int id, int value) {
    if (auto p = Tpl::get(id)) p->votekick = value;
}

void player_set_votemap(int id, int value) {
    if (auto p = Tpl::get(id)) p->votemap = value;
}

void player_set_lastvote(int id, int value) {
    if (auto p = Tpl::get(id)) p->lastvote = value;
}

int humans_in_teams() { return Tpl::count_t_nobot() + Tpl::count_ct_nobot(); }

bool map_change_pending() { return e_changemap != 0; }

// The range check comes first, so a mode outside the table answers false instead of indexing it.
bool gmode_has_teams(int mode) { return gmode_teams.valid(mode) && gmode_teams[mode] != 0; }

bool round_ending() { return game_roundend_mode_set != 0; }

// The timer may not exist yet; then there is nothing to restart and none is created.
void round_end_timer_reset() {
    if (game_roundend) game_roundend->reset(0);
}

// A new rebuy judges the slots afresh.
void hud_rebuy_arm() {
    // State 1 arms the rebuy; clear() puts it back to 0 along with the rest of the match state.
    hud_rebuystate = 1;
    hud_autobuy_primary = hud_autobuy_secondary = 0;
}

// Gives nullopt both for an unknown player and for one holding nothing, so a caller can't tell the
// two apart.
std::optional<ItemFacts> held_item(int id) {
    auto p = Tpl::get(id);
    if (!p || !p->weapon) return std::nullopt;
    const Titem& i = *p->weapon;
    // The values are matched by position, so their order has to follow the members of ItemFacts.
    // The same holds for the two statistics lists below.
    return ItemFacts{i.id, i.typ, i.player, i.ammoin, i.ammo, i.mode};
}

std::vector<StatsUserFacts> stats_users() {
    std::vector<StatsUserFacts> out;
    for (const auto& s : Tstats_user::list)
        out.push_back(StatsUserFacts{s->name, s->userID, s->frags, s->deaths, s->score, s->secs});
    return out;
}

std::vector<StatsHourFacts> stats_hours() {
    std::vector<StatsHourFacts> out;
    for (const auto& h : Tstats_general::list)
        out.push_back(StatsHourFacts{h->day, h->month, h->year, h->hour, h->up, h->down, h->players});
    return out;
}

// Walks the whole list without a filter, so no listed player keeps a nonzero validrconpw.
void players_forget_rcon() {
    for (const auto& p : Tpl::list) p->validrconpw = 0;
}

}  // namespace zk
