/*
 * Answers script queries about players, the items they carry, who is near a point, and the stored
 * statistics. A query with a player id finds the record and then a function by name in a static
 * table, which pushes the value; player id 0 uses the name to pick a list filter instead.
 * Statistics follow the same pattern, with one shared function behind the KORB and the Steam
 * query. For the local player some values come from this program's own settings and input, not
 * from the player record.
 */
#include "lua/script_player.h"

#include <charconv>
#include <cmath>
#include <string>

#include "console/settings.h"
#include "core/commandline.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/netaddr.h"
#include "game/player.h"
#include "game/stats.h"
#include "lua/above.h"
#include "lua/script_values.h"
#include "objects/item.h"
#include "world/mapcycle.h"

namespace zk {

namespace {

// Health of 0 or below counts as dead, so a negative value needs no case of its own.
bool living(const Tpl& p) { return p.health >= 1; }
// Compares addresses, not ids. Without a local player e_player is null and the answer is false for
// everyone.
bool is_local(const Tpl& p) { return e_player && e_player.get() == &p; }

// Teams 2 and 3 (CT and VIP) count as one side.
bool team_matches(int team, int filter) {
    // Filter 0 accepts any team number, even 0, so callers that want only players in a team must
    // check that themselves. A filter of 3 or more, or a negative one, matches nobody, although
    // team 3 exists; it is reached through filter 2.
    switch (filter) {
        case 0: return true;
        case 1: return team == 1;
        case 2: return team == 2 || team == 3;
        default: return false;
    }
}

// The mouse values are known only from a fresh aim report of a living player.
bool aim_known(const Tpl& p) { return (is_local(p) || p.net_mspec > 0) && living(p); }

using PlayerValue = void (*)(const Tpl&, ScriptResults&);

const ValueTable<PlayerValue>& player_values() {
    static const ValueTable<PlayerValue> table = {
        {"exists", [](const Tpl&, ScriptResults& o) { o.boolean(true); }},
        {"name", [](const Tpl& p, ScriptResults& o) { o.text(p.name); }},
        {"ip", [](const Tpl& p, ScriptResults& o) { o.text(ip_to_dotted(p.ip)); }},
        {"port", [](const Tpl& p, ScriptResults& o) { o.integer(p.port); }},
        {"korb", [](const Tpl& p, ScriptResults& o) { o.integer(p.korbid); }},
        {"korbname", [](const Tpl& p, ScriptResults& o) { o.text(p.korbname); }},
        {"steamid", [](const Tpl& p, ScriptResults& o) { o.bytes(std::to_string(p.steamid)); }},
        {"steamname", [](const Tpl& p, ScriptResults& o) { o.text(p.steamname); }},
        {"ping", [](const Tpl& p, ScriptResults& o) { o.integer(p.ping); }},
        {"idle", [](const Tpl& p, ScriptResults& o) { o.integer(p.net_idletimer); }},
        {"bot", [](const Tpl& p, ScriptResults& o) { o.boolean(p.bot != 0); }},
        {"team", [](const Tpl& p, ScriptResults& o) { o.integer(p.team); }},
        {"look", [](const Tpl& p, ScriptResults& o) { o.integer(p.look); }},
        {"x", [](const Tpl& p, ScriptResults& o) { o.number(p.x); }},
        {"y", [](const Tpl& p, ScriptResults& o) { o.number(p.y); }},
        {"rot", [](const Tpl& p, ScriptResults& o) { o.number(p.rot); }},
        {"tilex", [](const Tpl& p, ScriptResults& o) { o.integer(p.tilex); }},
        {"tiley", [](const Tpl& p, ScriptResults& o) { o.integer(p.tiley); }},
        {"health", [](const Tpl& p, ScriptResults& o) { o.integer(p.health); }},
        {"armor", [](const Tpl& p, ScriptResults& o) { o.integer(p.armor); }},
        {"money", [](const Tpl& p, ScriptResults& o) { o.integer(p.money); }},
        {"score", [](const Tpl& p, ScriptResults& o) { o.integer(p.score); }},
        {"assists", [](const Tpl& p, ScriptResults& o) { o.integer(p.assists); }},
        {"mvp", [](const Tpl& p, ScriptResults& o) { o.integer(p.mvp); }},
        {"deaths", [](const Tpl& p, ScriptResults& o) { o.integer(p.deaths); }},
        {"teamkills", [](const Tpl& p, ScriptResults& o) { o.integer(p.teamkills); }},
        {"hostagekills", [](const Tpl& p, ScriptResults& o) { o.integer(p.hostagekills); }},
        {"teambuildingkills", [](const Tpl& p, ScriptResults& o) { o.integer(p.teambuildingkills); }},
        {"weapontype", [](const Tpl& p, ScriptResults& o) { o.integer(p.weapon ? p.weapon->typ : 0); }},
        {"weapon", [](const Tpl& p, ScriptResults& o) { o.integer(p.weapon ? p.weapon->typ : 0); }},
        {"weaponmode", [](const Tpl& p, ScriptResults& o) { o.integer(p.weapon ? p.weapon->mode : 0); }},
        {"nightvision", [](const Tpl& p, ScriptResults& o) { o.boolean(p.nv != 0); }},
        {"defusekit", [](const Tpl& p, ScriptResults& o) { o.boolean(p.defuse != 0); }},
        {"gasmask", [](const Tpl& p, ScriptResults& o) { o.boolean(p.gasmask != 0); }},
        {"bomb", [](const Tpl& p, ScriptResults& o) { o.boolean(p.bomb != 0); }},
        {"flag", [](const Tpl& p, ScriptResults& o) { o.boolean(p.flag != 0); }},
        {"reloading", [](const Tpl& p, ScriptResults& o) { o.boolean(p.reload > 0); }},
        {"process", [](const Tpl& p, ScriptResults& o) { o.integer(p.proc); }},
        {"sprayname", [](const Tpl& p, ScriptResults& o) { o.text(p.sprayname); }},
        {"spraycolor", [](const Tpl& p, ScriptResults& o) { o.integer(p.spraycol); }},
        {"votekick", [](const Tpl& p, ScriptResults& o) { o.integer(p.votekick); }},
        {"votemap",
         [](const Tpl& p, ScriptResults& o) {
             // The vote is an index into the map cycle. An index outside it, negative ones
             // included, gives an empty text and not false.
             const bool listed = p.votemap >= 0 && static_cast<size_t>(p.votemap) < map_cycle_noDouble.size();
             o.text(listed ? StringView(map_cycle_noDouble[static_cast<size_t>(p.votemap)]) : StringView());
         }},
        {"favteam", [](const Tpl& p, ScriptResults& o) { o.integer(p.favteam); }},
        {"speedmod", [](const Tpl& p, ScriptResults& o) { o.integer(p.speedmod); }},
        {"maxhealth", [](const Tpl& p, ScriptResults& o) { o.integer(p.maxhealth); }},
        {"rcon", [](const Tpl& p, ScriptResults& o) { o.boolean(p.validrconpw != 0); }},
        {"wrot", [](const Tpl& p, ScriptResults& o) { o.number(p.wrot); }},
        {"spectating", [](const Tpl& p, ScriptResults& o) { o.integer(p.specpl); }},
        {"ai_flash", [](const Tpl& p, ScriptResults& o) { o.integer(p.ai_flash); }},
        {"screenw", [](const Tpl& p, ScriptResults& o) { o.integer(p.screenResX); }},
        {"screenh", [](const Tpl& p, ScriptResults& o) { o.integer(p.screenResY); }},
        {"widescreen",
         [](const Tpl& p, ScriptResults& o) { o.integer((is_local(p) ? set_4by3 : p.screen4by3) == 0 ? 1 : 0); }},
        {"windowed", [](const Tpl& p, ScriptResults& o) { o.integer(is_local(p) ? set_win : p.screenWin); }},
        {"micsupport", [](const Tpl& p, ScriptResults& o) { o.integer(is_local(p) ? 1 : p.microphoneSupport); }},
        {"language", [](const Tpl& p, ScriptResults& o) { o.text(is_local(p) ? l_name : p.localization); }},
        {"language_iso", [](const Tpl& p, ScriptResults& o) { o.text(is_local(p) ? l_iso : p.localization_iso); }},
        {"mousex", [](const Tpl& p, ScriptResults& o) { o.integer(aim_known(p) ? p.mx : -1); }},
        {"mousey", [](const Tpl& p, ScriptResults& o) { o.integer(aim_known(p) ? p.my : -1); }},
        {"mousemapx", [](const Tpl& p, ScriptResults& o) { o.number(aim_known(p) ? p.mx + p.x - 425 : -1); }},
        {"mousemapy", [](const Tpl& p, ScriptResults& o) { o.number(aim_known(p) ? p.my + p.y - 240 : -1); }},
        {"mousedist",
         [](const Tpl& p, ScriptResults& o) {
             // The local distance is computed from the current input: a mouse at 455, 280 is 30
             // and 40 away from 425, 240, which gives 50. For other players the value in net_mdist
             // is passed on as it is.
             if (!aim_known(p)) return o.integer(-1);
             if (is_local(p)) return o.number(std::hypot(in_gmx - 425.0, in_gmy - 240.0));
             o.integer(p.net_mdist);
         }},
        {"physicsid",
         [](const Tpl& p, ScriptResults& o) {
             o.integer(physics_id_of_player(p.id));
         }},
    };
    return table;
}

// The list modes of player 0.
using PlayerFilter = bool (*)(const Tpl&);

// Filters for the list form of script_player. "tableliving" also asks for a team of at least 1, so
// living records without a team are left out, while "table" takes everyone. The team 2 filters go
// through team_matches and so include team 3.
const ValueTable<PlayerFilter>& player_lists() {
    static const ValueTable<PlayerFilter> table = {
        {"table", [](const Tpl&) { return true; }},
        {"tableliving", [](const Tpl& p) { return p.team >= 1 && living(p); }},
        {"team1", [](const Tpl& p) { return p.team == 1; }},
        {"team2", [](const Tpl& p) { return team_matches(p.team, 2); }},
        {"team1living", [](const Tpl& p) { return p.team == 1 && living(p); }},
        {"team2living", [](const Tpl& p) { return team_matches(p.team, 2) && living(p); }},
    };
    return table;
}

// Living players in a team within the radius of the point.
bool close_to(const Tpl& p, const ScriptArgs& a) {
    // Arguments 1 and 2 are the point, 3 the radius and 4 the team filter. The team check comes
    // first because filter 0 would otherwise let players without a team through.
    if (p.team < 1 || !living(p) || !team_matches(p.team, a.integer(4))) return false;
    const double dx = static_cast<double>(p.x) - a.integer(1), dy = static_cast<double>(p.y) - a.integer(2);
    // The edge of the circle counts as inside, and a negative radius matches nobody.
    return std::sqrt(dx * dx + dy * dy) <= a.integer(3);
}

// ---- statistics ----

using StatsValue = void (*)(Tstats_user&, ScriptResults&);

// The functions take the record as non-const because one of them updates it before reading. The
// rank is not a field: each query for it asks stats_getrankuser with the user's type and id.
const ValueTable<StatsValue>& stats_values() {
    static const ValueTable<StatsValue> table = {
        {"exists", [](Tstats_user&, ScriptResults& o) { o.boolean(true); }},
        {"rank", [](Tstats_user& s, ScriptResults& o) { o.integer(stats_getrankuser(s.userType, s.userID)); }},
        {"killsperdeath",
         [](Tstats_user& s, ScriptResults& o) {
             // The ratio is read only after update(), so the order of these two lines matters. The
             // entries below read their fields directly.
             s.update();
             o.number(s.kdratio);
         }},
        {"score", [](Tstats_user& s, ScriptResults& o) { o.integer(s.score); }},
        {"frags", [](Tstats_user& s, ScriptResults& o) { o.integer(s.frags); }},
        {"deaths", [](Tstats_user& s, ScriptResults& o) { o.integer(s.deaths); }},
        {"secs", [](Tstats_user& s, ScriptResults& o) { o.integer(s.secs); }},
        {"mvp", [](Tstats_user& s, ScriptResults& o) { o.integer(s.mvps); }},
        {"assists", [](Tstats_user& s, ScriptResults& o) { o.integer(s.assists); }},
    };
    return table;
}

// Shared by both kinds of user. Id 0 never names a user: with "count" it gives the number of
// records of that kind, and with any other name false. For other ids "count" is not in the table
// and gives false.
void stats_answer(int type, int64_t id, std::string_view what, ScriptResults& out) {
    if (id == 0) {
        if (what == "count") return out.integer(type == user_korb ? Tstats_user::CountKORB() : Tstats_user::CountSteam());
        return out.boolean(false);
    }
    // The local variable keeps hold of the record until the value function has returned. An
    // unknown user gives null, which is answered with false below.
    auto record = Tstats_user::getstatsornull(type, id);
    const StatsValue* v = find_value(stats_values(), what);
    if (!record || !v) return out.boolean(false);
    (*v)(*record, out);
}

}  // namespace

// Has two forms: id 0 returns a list of player ids chosen by the name, and any other id returns
// one value of that player. The two use separate name tables, so "team1" works only with id 0 and
// "health" only with a player.
void script_player(const ScriptArgs& a, ScriptResults& out) {
    const int id = a.integer(1);
    if (id == 0) {
        // The filter is looked up before the walk. An unknown name gives false, while a known one
        // that matches nobody gives an empty list, so a script can tell the two apart.
        const PlayerFilter* mode = find_value(player_lists(), a.bytes(2));
        if (!mode) return out.boolean(false);
        std::vector<int32_t> ids;
        for (const auto& p : Tpl::list)
            if ((*mode)(*p)) ids.push_back(p->id);
        return out.list(ids);
    }
    auto p = Tpl::get(id);
    const PlayerValue* v = find_value(player_values(), a.bytes(2));
    if (!p || !v) return out.boolean(false);
    (*v)(*p, out);
}

// Gives the item types the player carries, not the item ids, in list order; two items of one type
// appear twice. An unknown player gives an empty list. The player check also matters for id 0,
// since items lying on the map have player 0 and would match it.
void script_playerweapons(const ScriptArgs& a, ScriptResults& out) {
    const int id = a.integer(1);
    std::vector<int32_t> types;
    if (Tpl::get(id))
        for (const auto& i : Titem::list)
            if (i->player == id) types.push_back(i->typ);
    out.list(types);
}

// Answers for the first item of this type that the player carries, in list order.
void script_playerammo(const ScriptArgs& a, ScriptResults& out) {
    const int id = a.integer(1), typ = a.integer(2);
    if (Tpl::get(id))
        for (const auto& i : Titem::list)
            if (i->player == id && i->typ == typ) {
                // Two results, ammoin first and then ammo; scripts depend on this order.
                out.integer(i->ammoin);
                out.integer(i->ammo);
                return;
            }
    // An unknown player and a type not carried both give a single false, so the second result is
    // then absent.
    out.boolean(false);
}

void script_closeplayers(const ScriptArgs& a, ScriptResults& out) {
    std::vector<int32_t> ids;
    for (const auto& p : Tpl::list)
        if (close_to(*p, a)) ids.push_back(p->id);
    out.list(ids);
}

// Uses the same test as script_closeplayers, so it is true exactly when that list would not be
// empty. It stops at the first match and builds no list, which makes it the cheaper choice for a
// plain yes or no.
void script_hascloseplayers(const ScriptArgs& a, ScriptResults& out) {
    for (const auto& p : Tpl::list)
        if (close_to(*p, a)) return out.boolean(true);
    out.boolean(false);
}

// The id is read as 64 bits, so a large one is not cut to an int before the lookup.
void script_stats(const ScriptArgs& a, ScriptResults& out) { stats_answer(user_korb, a.integer64(1), a.bytes(2), out); }

void script_steamstats(const ScriptArgs& a, ScriptResults& out) {
    // A Steam id is a decimal text; anything else names id 0.
    const std::string_view text = a.bytes(1);
    int64_t id = 0;
    // The whole text has to be a number. For "12a" from_chars stores 12 and stops at the "a", so
    // the end check is needed besides the error code; an empty text or a number too large for 64
    // bits sets the error code. Either way the id is set back to 0, which stats_answer accepts
    // only for "count".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size()) id = 0;
    stats_answer(user_steam, id, a.bytes(2), out);
}

}  // namespace zk
