// Kick, ban and reroute commands: they select players and hand them to the
// ban list and the leave operation.
#include <utility>
#include <vector>

#include "console/above.h"
#include "console/ban.h"
#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/con.h"
#include "core/helpers.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// Looks in three passes, so an exact name beats an address, and an address beats an id: with a
// player named "3" online, the text "3" finds that player and not the one whose id is 3. The first
// match wins in each of the list passes. Id 0 is never looked up.
std::optional<PlayerFacts> find_player(const String& text) {
    const auto players = players_facts();
    for (const auto& p : players)
        if (p.name == text) return p;
    for (const auto& p : players)
        if (p.con && ip_to_dotted(p.con->ip) == text) return p;
    int id = to_int(text);
    return id != 0 ? player_facts(id) : std::nullopt;
}

// A hosting client's own player is never sent away by these commands.
bool is_local(int id) {
    const auto me = local_player();
    return me && me->id == id;
}

}  // namespace

void cmd_kick(const String& player, const String& given_reason) {
    if (!hosting()) return;
    const String reason = trimstr(given_reason);
    auto p = find_player(trimstr(player));
    if (!p || is_local(p->id)) return;
    // The leave code tells the two cases apart: 2 carries no text, 16 carries the trimmed reason.
    if (reason.empty()) game_leave(p->id, 2, 1, String());
    else game_leave(p->id, 16, 1, reason);
}

// The ban is added and the file written even when this program is not hosting; only sending
// players away needs a host. Every player is then checked against the whole list, so an older ban
// can also match here.
void cmd_ban(int kind, const String& value, const String& duration, const String& reason) {
    Tban::add(kind, value, to_int(duration), reason);
    Tban::saveall();
    if (!hosting()) return;
    // Who matches, and by which ban, first: leaving changes the player list.
    std::vector<std::pair<int, String>> matched;
    for (const auto& p : players_facts()) {
        String address = p.con ? ip_to_dotted(p.con->ip) : String(u"0");
        // The reason is copied at once, because the next successful check puts another ban into
        // `lastban`.
        if (Tban::banned(address, p.name, p.korbid, p.steamid) == 1 && !is_local(p.id))
            matched.emplace_back(p.id, Tban::lastban->reason);
    }
    for (const auto& [id, ban_reason] : matched) game_leave(id, 6, 1, ban_reason);
}

// Takes only a numeric id, unlike the kick command, which also accepts names and addresses. The
// trimmed target travels as the text of leave code 17.
void cmd_reroute(const String& player, const String& address) {
    if (!hosting()) return;
    int id = to_int(player);
    const String target = trimstr(address);
    if (id == 0 || target.empty() || is_local(id)) return;
    if (player_facts(id)) game_leave(id, 17, 1, target);
}

void cmd_listbans() {
    if (!hosting()) return;
    con(u"----- List of Bans -----");
    con(u"bans total: " + str(int64_t(Tban::list.size())));
    for (const auto& b : Tban::list) {
        String line = u"* ";
        switch (b->typ) {
            case 0: line += u"IP " + b->data; break;
            case 1: line += u"Name " + b->data; break;
            case 2: line += u"KORB ID #" + b->data; break;
            case 3: line += u"Steam ID #" + b->data; break;
            default: break;
        }
        if (b->temp == 1) line += u" (temp, " + str(int32_t(b->bantime)) + u" sec)";
        if (!b->reason.empty()) line += u" [" + b->reason + u"]";
        con(line);
    }
}

}  // namespace zk
