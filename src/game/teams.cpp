// Teams and team balance: every change of a player's team and look goes
// through `game_team`; `game_teambalance` evens the teams at a round start.
#include <algorithm>
#include <vector>

#include "console/above.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/random.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/send.h"
#include "game/session.h"

namespace zk {

namespace {

// Changes a player's team on the server and mirrors the result on clients. A join usually takes
// two requests: the first carries look 5 and is answered with the team granted, the second carries
// the chosen look and makes the change. The server validates, picks a team, applies the limits,
// asks the hook, and only then kills, updates and announces the player. Balancing uses the same
// path with the force flag, which skips the limits but not the hook.
void reply(Tpl& p, int code, int look) {
    const int id = p.id;
    send_to(p, [&](Tudp_p& m) {
        m.wbyte(20);
        m.wbyte(static_cast<uint8_t>(id));
        m.wbyte(static_cast<uint8_t>(code));
        m.wbyte(static_cast<uint8_t>(look));
    }, 1, 0, false);
}

// Whole seconds, rounded down, so a test for more than 30 first passes at 31000 ms. Without a
// round timer the result is 0.
int seconds_since_roundstart() { return game_roundstart ? game_roundstart->elapsed() / 1000 : 0; }

}  // namespace

void game_team(int id, int team, int look, int send, int force, int balance) {
    auto p = Tpl::get(id);
    if (!p) return;
    if (e_server != 1) {
        // With send set to 1 a client only passes the request on and changes nothing itself;
        // otherwise it applies the values it was given.
        if (send == 1) {
            if (auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1)) {
                auto m = c->Createpacket(1, 0);
                m->wbyte(20);
                m->wbyte(static_cast<uint8_t>(team));
                m->wbyte(static_cast<uint8_t>(look));
            }
            return;
        }
        // Look 5 is a question rather than a change, and values above 2 are not teams, so neither
        // touches the record.
        if (look != 5 && team >= 0 && team <= 2) {
            p->team = team;
            p->look = look > 3 ? 0 : look;
            p->freeweapons();
            p->respawn->reset(0);
            hud_notice(team == 0 ? lv(558, {p->name}) : lv(559, {p->name, gmode_team_name(team)}),
                       constants::kHudNoticeRed, constants::kHudNoticeGreen, constants::kHudNoticeBlue,
                       set_hud_saytext_time);
        }
        // The server took the team and asks for the look.
        if (look == 5 && (team == 1 || team == 2) && p == e_player) hud_menu_page(10 + team, 0);
        return;
    }
    if (team == 0 && p->team == 0) return;
    // Team 4 asks for an automatic choice. It and team 0 are accepted only with look 5.
    const bool valid = ((team == 1 || team == 2) && look >= 0 && look <= 5) || (team == 0 && look == 5) ||
                       (team == 4 && look == 5);
    if (!valid) {
        con(u"\u00A9255000000ERROR: team - " + p->name + u" tried to switch to invalid team/look (" + str(team) + u"/" +
            str(look) + u")!");
        return;
    }
    const int t = Tpl::count_t(), ct = Tpl::count_ct();
    int target = team;
    // The smaller team is chosen: with 3 against 5 the target is 1. Equal teams are decided at
    // random.
    if (team == 4) target = t < ct ? 1 : ct < t ? 2 : Rand(1, 2);
    const int gm = gmode_current();
    int code = 0;
    if (force == 0) {
        bool fits = true;
        if (set_sv_autoteambalance[1] == 1 && gm != kModeZombies && gmode_flag(gmode_teams, gm) == 1 && (team == 1 || team == 2))
            fits = team == 1 ? t <= ct + 1 : ct <= t + 1;
        // This limit is tested before the balance and does not hold back a player who is still on
        // team 0.
        if (p->team > 0 && p->teamchanges > 0) code = 12;
        else if (!fits) code = team == 1 ? 10 : 11;
        if (code == 0 && gm == kModeZombies) {
            if (p->team > 0 && target > 0 && game_phase == 1) {
                code = 13;
            } else if (target == 2 && t > 0 && ct > 0 && seconds_since_roundstart() > 30) {
                target = 1;
                game_message(0, 1, u"\u00A9255000000" + l[551] + u"@C", 1, id);
                game_message(0, 1, u"\u00A9255000000" + l[552] + u"@C", 1, id);
                p = Tpl::get(id);
                if (!p) return;
            }
        }
    }
    if (code != 0) {
        // A refused wish is still remembered, and the Zombies split in game_teambalance reads it.
        if (look == 5 && (team == 1 || team == 2)) p->favteam = team;
        reply(*p, code, look);
        return;
    }
    // Nothing changes yet: the reply names the team and the client opens its look menu. After an
    // automatic choice it names the concrete team, not 4.
    if (look == 5 && target > 0) {
        p->favteam = team == 1 || team == 2 ? team : target;
        reply(*p, target, 5);
        return;
    }
    if (look > 3) look = Rand(0, 3);
    if (hook_int(HOOK_TEAM, id, target, look) == 1) {
        if ((p = Tpl::get(id)) && p->net_mode == 1) reply(*p, 15, 5);
        return;
    }
    // The hook, the kill and the object removal can each take the player out of the game, so he is
    // looked up again after each before his record is used.
    p = Tpl::get(id);
    if (!p) return;
    // The kill comes before the new team is stored, so it runs while he still belongs to the old
    // one.
    if (p->team > 0 && p->health > 0) {
        game_kill(id, 0, 0, balance == 1 ? 252 : 0, 0, 0, 0);
        p = Tpl::get(id);
        if (!p) return;
    }
    player_objects_remove(id);
    p = Tpl::get(id);
    if (!p) return;
    ++p->teamchanges;
    p->team = target;
    p->look = look;
    p->freeweapons();
    p->respawn->reset(0);
    send_joined([&](Tudp_p& m) {
        m.wbyte(20);
        m.wbyte(static_cast<uint8_t>(id));
        m.wbyte(static_cast<uint8_t>(target));
        m.wbyte(static_cast<uint8_t>(look));
    });
    if (p->firstteamselection == 0) {
        // Set even if no spawn follows, so the late spawn is considered just once for each record.
        p->firstteamselection = 1;
        if (gm == kModeStandard && target > 0 && game_killsthisround == 0 && game_roundend_mode_set == 0 &&
            seconds_since_roundstart() <= set_sv_postspawn)
            game_spawnplayer(id, nullptr, 1, -1, -1);
    }
    if (target != 0 && game_roundend_mode_set == 0) game_roundsystem_playercheck(1);
}

void game_teambalance() {
    if (e_server != 1) return;
    const int gm = gmode_current();
    if (gm == kModeZombies) {
        std::vector<std::shared_ptr<Tpl>> players;
        int zombies = 0, survivors = 0;
        for (const auto& p : Tpl::list) {
            if (p->team <= 0) continue;
            players.push_back(p);
            // A stated preference wins; the others go to the smaller side, with ties to the
            // zombies. Preferences 1, 1, 0, 0 give 2 against 2.
            if (p->favteam == 1 || (p->favteam != 2 && zombies <= survivors)) {
                p->temp = 1;
                ++zombies;
            } else {
                p->temp = 2;
                ++survivors;
            }
        }
        // Preferences give way here. Each move shrinks the gap by 2, so 5 against 1 ends at 3
        // against 3 after two moves; draws from the smaller side are simply repeated.
        while (std::abs(zombies - survivors) > 1) {
            auto& p = players[static_cast<size_t>(Rand(0, static_cast<int>(players.size()) - 1))];
            const int from = zombies > survivors ? 1 : 2;
            if (p->temp != from) continue;
            p->temp = 3 - from;
            zombies += from == 1 ? -1 : 1;
            survivors += from == 1 ? 1 : -1;
        }
        // Applied only once the split is final, and players removed by an earlier change are
        // skipped.
        for (const auto& p : players)
            if (Tpl::get(p->id) == p) game_team(p->id, p->temp, 4, 1, 1, 1);
        return;
    }
    if (set_sv_autoteambalance[1] != 1 || gmode_flag(gmode_teams, gm) != 1) return;
    if (std::abs(Tpl::count_t() - Tpl::count_ct()) <= 1) return;
    game_message(0, 2, l[645], 1, 0);
    // Works on a copy because game_team may remove players from the list while the loop runs.
    std::vector<std::shared_ptr<Tpl>> newest_first(Tpl::list.begin(), Tpl::list.end());
    std::reverse(newest_first.begin(), newest_first.end());
    for (const auto& p : newest_first) {
        // Counted anew for each player, since every move shifts both numbers: 6 against 3 becomes
        // 5 against 4 and the loop stops.
        const int t = Tpl::count_t(), ct = Tpl::count_ct();
        if (std::abs(t - ct) <= 1) break;
        const bool ct_larger = t <= ct;
        if (Tpl::get(p->id) != p) continue;
        if (ct_larger ? p->team >= 2 : p->team == 1) game_team(p->id, ct_larger ? 1 : 2, 4, 1, 1, 1);
    }
}

}  // namespace zk
