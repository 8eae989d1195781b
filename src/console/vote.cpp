// Votes. The console words receive their argument as the command table read
// it. The host checks each vote, records it in the voter's record, tells every
// joined player and kicks or changes the map once enough humans agree.
#include "console/vote.h"

#include <algorithm>
#include <array>

#include "console/above.h"
#include "console/ban.h"
#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/media.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

bool accepting() { return e_state_set >= 1 && e_state_set <= 4; }

int self_id() {
    const auto me = local_player();
    return me ? me->id : 0;
}

// A vote field of a player, in the console's copy and in his record.
void set_lastvote(PlayerFacts& p, int value) {
    p.lastvote = value;
    player_set_lastvote(p.id, value);
}

// The cycle entry at that index, or the empty text outside the list. An entry
// the map-name check refuses is no votable map: it would reach file paths.
String votable_map(int index) {
    if (index < 0 || index >= static_cast<int>(map_cycle_unique().size())) return String();
    const String& name = map_cycle_unique()[static_cast<size_t>(index)];
    return map_name_is_safe(name) ? name : String();
}

// A vote that counts: on a client the vote sound and the line as a HUD
// notice for as long as chat lines stay, and the line in the console.
void announce(const String& line) {
    if (!hosting()) {
        play(sfx_vote.get(), 0, 1.0f);
        hud_notice(line, constants::kHudVoteRed, constants::kHudVoteGreen, constants::kHudVoteBlue,
                   set_hud_saytext_time);
    }
    con(line);
}

int human_count() { return humans_in_teams(); }

// A refused vote: a short cooldown and the code to everyone.
void reply(PlayerFacts& voter, int mode, int code) {
    set_lastvote(voter, std::max(voter.lastvote, 1));
    TVote::forwardVoteAsServer(voter.id, mode, code);
}

// The checks of a vote cast by this process's own command: the cooldown and
// the team; a client sends its vote on. True when the vote goes on here.
bool own_vote(PlayerFacts& voter, int mode, int value) {
    if (voter.lastvote > 0) return false;
    set_lastvote(voter, 1);
    if (voter.team <= 0) return false;
    if (!hosting()) {
        TVote::sendVoteAsClient(mode, value);
        return false;
    }
    return true;
}

}  // namespace

void cmd_vote(const String& text) {
    if (!accepting()) return;
    const String name = trimstr(text);
    std::optional<PlayerFacts> target;
    for (const auto& p : players_facts())
        if (p.name == name) {
            target = p;
            break;
        }
    if (!target && to_int(name) != 0) target = player_facts(to_int(name));
    if (!target) {
        con(kRed + u"ERROR: Player with ID/name '" + text + u"' not found. Can't vote for it!");
        return;
    }
    TVote::votekick(self_id(), target->id, 1);
}

void cmd_votemap(const String& text) {
    if (!accepting()) return;
    const String name = lower(trimstr(text));
    int index = -1;
    for (size_t i = 0; i < map_cycle_unique().size() && index < 0; ++i)
        if (lower(map_cycle_unique()[i]) == name && !votable_map(static_cast<int>(i)).empty())
            index = static_cast<int>(i);
    if (index < 0) {
        con(kRed + u"ERROR: The map '" + name + u"' is not in the map cycle of the server. Can't vote for it!");
        return;
    }
    TVote::votemap(self_id(), index, 1);
}

void TVote::votekick(int voter_id, int value, int own) {
    auto voter = player_facts(voter_id);
    if (!voter) return;
    if (own == 1 && !own_vote(*voter, MODE_KICK, value)) return;
    const bool host = hosting();
    const std::optional<PlayerFacts> target = player_facts(value);
    if (host) {
        if (!target || target->team <= 0 || target->bot != 0) return;
        const float kp = set_sv_kickpercent;
        int code = 0;
        if (kp <= 0) code = voter->lastvote > 1 ? ERR_WAIT : ERR_KICK_DISABLED;
        else if (value == voter->id) code = voter->lastvote > 1 ? ERR_WAIT : ERR_KICK_SELF;
        else if (voter->lastvote > 1) code = ERR_WAIT;
        if (code != 0) {
            reply(*voter, MODE_KICK, code);
            tryKickPlayerWithVotes();
            return;
        }
    } else if (value > ERR_LIMIT) {
        return;
    }
    announce(voter->name + u" " + l[723] + u" " + (target ? target->name : String()));
    if (host && hook_int(HOOK_VOTE, voter->id, int(MODE_KICK), str(int32_t(value))) == 1) return;
    player_set_votekick(voter->id, value);
    // The open vote screen shows the new count on the host too.
    hud_vote_screen_update();
    if (!host) return;
    set_lastvote(*voter, std::max(voter->lastvote, 15));
    forwardVoteAsServer(voter->id, MODE_KICK, value);
    tryKickPlayerWithVotes();
}

void TVote::votemap(int voter_id, int value, int own) {
    auto voter = player_facts(voter_id);
    if (!voter) return;
    const String name = votable_map(value);
    if (own == 1 && !own_vote(*voter, MODE_MAP, value)) return;
    const bool host = hosting();
    const float ratio = set_sv_mapvoteratio;
    int code = 0;
    if (host) {
        if (ratio <= 0 || map_cycle_unique().empty()) code = voter->lastvote > 1 ? ERR_WAIT : ERR_MAP_DISABLED;
        else if (voter->lastvote > 1) code = ERR_WAIT;
        if (code != 0) reply(*voter, MODE_MAP, code);
    } else if (value > ERR_LIMIT) {
        return;
    }
    if (code == 0) {
        if (!name.empty()) {
            announce(voter->name + u" " + l[725] + u" " + name);
            if (host && hook_int(HOOK_VOTE, voter->id, int(MODE_MAP), name) == 1) return;
        }
        player_set_votemap(voter->id, value);
        hud_vote_screen_update();
        if (host) {
            set_lastvote(*voter, std::max(voter->lastvote, 15));
            forwardVoteAsServer(voter->id, MODE_MAP, value);
        }
    }
    if (host && ratio > 0 && !map_change_pending() && !map_cycle_unique().empty()) tryChangeMapWithVotes();
}

void TVote::tryKickPlayerWithVotes() {
    if (set_sv_kickpercent <= 0) return;
    const int humans = human_count();
    if (humans <= 0) return;
    std::array<int, 33> votes{};
    for (const auto& p : players_facts())
        if (p.team > 0 && p.votekick >= 0 && p.votekick <= 32 && player_facts(p.votekick)) ++votes[p.votekick];
    for (int id = 0; id <= 32; ++id) {
        if (votes[id] <= 1 || id == self_id()) continue;
        auto p = player_facts(id);
        if (!p || p->bot != 0) continue;
        if (static_cast<float>(votes[id]) / static_cast<float>(humans) < set_sv_kickpercent) continue;
        const int32_t ip = p->ip != 0 ? p->ip : (p->con ? p->con->ip : 0);
        if (ip != 0) Tban::add(0, ip_to_dotted(ip), 1, u"");
        if (p->korbid != 0) Tban::add(2, str(int64_t(p->korbid)), 1, u"");
        game_leave(id, 13, 1, u"");
        return;
    }
}

void TVote::tryChangeMapWithVotes() {
    if (set_sv_mapvoteratio <= 0 || map_change_pending() || map_cycle_unique().empty()) return;
    const int humans = human_count();
    if (humans <= 0) return;
    for (int i = 0; i < static_cast<int>(map_cycle_unique().size()); ++i) {
        const int votes = getVotesForMap(i);
        const String name = votable_map(i);
        if (votes < 1 || name.empty()) continue;
        if (static_cast<float>(votes) / static_cast<float>(humans) < set_sv_mapvoteratio) continue;
        // Through the interpreter, so the "parse" hook sees (and may drop)
        // the change; a votable name holds no ";" or quote, so it stays one
        // command.
        parse(u"map " + name);
        return;
    }
}

int TVote::getVotesForPlayer(int id) {
    int n = 0;
    for (const auto& p : players_facts())
        if (p.team > 0 && p.votekick == id) ++n;
    return n;
}

int TVote::getVotesForMap(int index) {
    int n = 0;
    for (const auto& p : players_facts())
        if (p.team > 0 && p.votemap == index) ++n;
    return n;
}

void TVote::forwardVoteAsServer(int voter, int mode, int value) {
    send_to_joined(
        [&](Tudp_p& p) {
            p.wbyte(43);
            p.wbyte(static_cast<uint8_t>(voter));
            p.wbyte(static_cast<uint8_t>(mode));
            p.wshort(static_cast<uint16_t>(value));
        },
        1, 1);
}

void TVote::sendVoteAsClient(int mode, int value) {
    auto c = server_connection();
    if (!c) return;
    auto p = c->Createpacket(1, 1);
    p->wbyte(43);
    p->wbyte(static_cast<uint8_t>(mode));
    p->wshort(static_cast<uint16_t>(value));
}

}  // namespace zk
