/*
 * Runs the rounds from freeze time through play and the end delay to the next start. The checks
 * and the clock end a round through game_roundend_mode, which stores the mode in
 * game_roundend_mode_set; while that is not 0, no check ends the round again. Once the delay has
 * passed, game_roundsystem on the server calls game_startround, which scores the ended round,
 * respawns, equips and pays the players and sends message 22. The client's overload reads that
 * message in the order it was written and shares startround_common with the server. Map changes by
 * time, win or round limit also start here.
 */
#include "game/round.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/declared_media.h"
#include "core/events.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/media.h"
#include "core/random.h"
#include "core/state.h"
#include "game/above.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/player.h"
#include "game/send.h"
#include "game/session.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "net/udp/udp.h"
#include "world/entity.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"
#include "world/particles.h"

namespace zk {

namespace {

// True for the modes where dead players wait for the next round; the player check and the time
// limit treat these differently from modes with respawning.
bool timed_rounds(int gm) { return gmode_flag(gmode_timing, gm) == 1 && gmode_flag(gmode_respawn, gm) != 1; }

// The shown clock from the seconds left: the truncating remainder, so both
// parts are negative while the time is (the step raises them afterwards).
void show_clock(int remaining) {
    // 125 seconds give 2 and 5; -65 give -1 and -5.
    hud_sec = remaining % 60;
    hud_min = (remaining - hud_sec) / 60;
}

// An exploded bomb has time -1 and so still counts as planted until the next round start sets 0.
bool bomb_planted() { return game_bombtimer && game_bombtimer->time != 0; }

// Health of 1 or more means still on the map, exactly 0 means rescued, and a hostage below 0 falls
// into neither count.
void hostage_counts(int& left, int& rescued) {
    left = rescued = 0;
    for (const auto& h : Thostage::list) {
        if (h->health >= 1) ++left;
        else if (h->health == 0) ++rescued;
    }
}

// Three kills and one assist make 7.
int score_of(const Tpl& p) { return 2 * p.roundStats->GetValue(u"Kills") + p.roundStats->GetValue(u"Assists"); }

// The first player of the team (list order) with the highest positive value.
template <class F>
int best_of_team(int team, F value) {
    // Starting from 0 with a strict comparison means that ties go to the earlier player and that 0
    // is returned when nobody has a positive value.
    int best = 0, id = 0;
    for (const auto& p : Tpl::list) {
        if (p->team != team) continue;
        int v = value(*p);
        if (v > best) {
            best = v;
            id = p->id;
        }
    }
    return id;
}

// The next player of the team after `previous` in list order, else the first.
int next_of(int previous, bool ct) {
    auto fits = [ct](const Tpl& p) { return ct ? (p.team == 2 || p.team == 3) : p.team == 1; };
    int first = 0;
    bool passed = false;
    for (const auto& p : Tpl::list) {
        if (!fits(*p)) continue;
        if (first == 0) first = p->id;
        if (passed) return p->id;
        if (p->id == previous) passed = true;
    }
    return first;
}

}  // namespace

// Adds a consolation for the side that has been losing to a bonus for the side that the ended
// round's mode favours. The streaks must already include the ended round. L and R are the hostages
// left and rescued: mode 31 with L 1 and R 3 pays team 2 a bonus of 2000 + 150 + 750 = 2900.
int round_money(int team, int mode, int winrow_t, int winrow_ct, bool hostage_map, int L, int R) {
    if (team != 1 && team != 2 && team != 3) return 0;
    // The opponent's winning streak is this team's losing streak.
    const int streak = team == 1 ? winrow_ct : winrow_t;
    int money = 0;
    if (streak > 0) {
        money = 1400;
        // Streaks of 1 and 2 pay 1400, 3 pays 1900, 4 pays 2400, and 5 or more stay at 2900.
        for (int n : {2, 3, 4})
            if (n < streak) money += 500;
    }
    if (team == 1) {
        switch (mode) {
            case 1: money += hostage_map ? 2000 + 150 * L : 2500; break;
            case 10: case 20: money += 2750; break;
            case 12: money += 2000; break;
            case 30: money += 2000 + 150 * L; break;
            default: break;
        }
    } else {
        switch (mode) {
            case 2: money += hostage_map ? 2000 + 150 * L + 250 * R : 2500; break;
            case 11: case 21: money += 2750; break;
            case 22: money += 2000; break;
            case 31: money += 2000 + 150 * L + 250 * R; break;
            default: break;
        }
    }
    return money;
}

void game_limit_changemap() {
    // A map that cannot be loaded is found out before anything is written,
    // so the map setting and the configuration keep the running map (browsers
    // and joiners read them), and the cycle goes on past it at once rather
    // than try it again at every limit check. With no map that loads, the
    // running game goes on.
    String next = map_getfromcycle();
    // The counter bounds the search to one pass: with three maps in the cycle, three are tried
    // before giving up. An empty cycle gives up after the first failure.
    for (size_t tried = 1; !map_check(next, u"maps/"); ++tried) {
        if (tried >= map_cycle.size()) return;
        next = map_cycle_after(next);
    }
    set_sv_map[0] = next;
    menu_changeserveroptionsmap();
    game_changemap(0, 1, next);
    set_sv_map[1] = next;
}

// One step of the round, run on server and client alike: it advances the phase and fills hud_min
// and hud_sec, while ending a round, starting the next and changing the map are left to the
// server.
void game_roundsystem() {
    // Only a client has a local player; the server's stays none.
    game_living = e_player && e_player->health >= 1 && e_player->team >= 1 && e_player->team <= 3 ? 1 : 0;
    const bool server = e_server == 1;
    const int gm = gmode_current();
    const int elapsed = game_roundstart ? static_cast<int>(std::floor(static_cast<float>(game_roundstart->elapsed()) / 1000.0f)) : 0;
    if (game_phase == 0) {
        int remaining = set_sv_freezetime[1] - elapsed;
        show_clock(remaining);
        if (remaining <= 0) {
            // Restarting the timer here makes the round time count from the end of the freeze
            // time, not from the round's start.
            if (game_roundstart) game_roundstart->reset(0);
            game_phase = 1;
            if (Tpl::count_t() > 0 || Tpl::count_ct() > 0) {
                // The radio start call; the server draws the number too.
                const int call = Rand(1, 4);
                if (!server) play(sfx_r[static_cast<size_t>(constants::kRadioRoundStart[call - 1])], 0, 1.0f);
            }
        }
    } else if (game_phase == 1 || game_phase == 2) {
        // A round time of 100 means no limit: the clock shows 0:00 and time never ends the round.
        if (set_sv_roundtime[1] == 100) {
            hud_min = hud_sec = 0;
        } else {
            int remaining = set_sv_roundtime[1] * 60 - elapsed;
            show_clock(remaining);
            if (game_phase == 1 && server && remaining <= 0 && game_roundend_mode_set == 0) {
                if (gm == kModeStandard) {
                    // A planted bomb keeps the round open past the clock; its explosion or defusal
                    // decides instead.
                    if (!bomb_planted()) {
                        // The mission decides who wins on time: a VIP map ends with 12 and a
                        // hostage map with 30, both paying team 1; a map with bomb spots ends with
                        // 22, paying team 2; without any of these it is 3, which clears both
                        // streaks.
                        int code = map_mission_vips > 0 ? 12 : map_mission_hostages > 0 ? 30 : map_mission_bombspots == 0 ? 3 : 22;
                        game_roundend_mode(code, code, 5000, 0);
                    }
                } else if (gm == kModeZombies) {
                    game_roundend_mode(61, 61, 5000, 0);
                } else {
                    hud_min = hud_sec = 0;
                }
            }
        }
    }
    // The hook runs while the ended round's mode and scores still stand. game_startround then sets
    // the mode back to 0, so this happens once per round.
    if (server && game_roundend_mode_set > 0 && game_roundend && game_roundend->elapsed() >= game_roundend_delay) {
        lua_hook(HOOK_POST_ENDROUND);
        game_startround();
    }
    if (server && sec_over && e_changemap == 0 && set_sv_timelimit[1] > 0 && game_mapstart &&
        static_cast<int64_t>(game_mapstart->elapsed()) >= static_cast<int64_t>(set_sv_timelimit[1]) * 60000) {
        // With timed rounds and at least two living players, the map changes only within the first
        // 3 seconds of a round, so a fight under way is not cut off. Otherwise it changes at once.
        bool change = Tpl::count_living(0) < 2 || !timed_rounds(gm) ||
                      (game_roundstart && game_roundstart->elapsed() <= 3000);
        if (change) {
            con(u"sv_timelimit reached - changing map");
            game_limit_changemap();
        }
    }
    // Runs after the round clock so that the bomb's remaining time replaces it on the display; the
    // negative parts are raised to 0 only after both.
    game_roundsystem_bomb();
    if (hud_min < 0) hud_min = 0;
    if (hud_sec < 0) hud_sec = 0;
}

void game_roundsystem_bomb() {
    // The bomb timer's time has two special values: 0 means no bomb is planted and -1 means it has
    // already gone off.
    if (!game_bombtimer || game_bombtimer->time == 0) return;
    if (game_bombtimer->time != -1) {
        const int since = game_bombtimer->elapsed();
        // Elapsed time is cut to whole seconds first: with a timer of 35, 34900 ms still leave 1,
        // and 35000 ms leave 0 and set the bomb off.
        const int remaining = static_cast<int>(static_cast<double>(set_sv_c4timer[1]) - static_cast<double>(since / 1000));
        if (game_bombsubtimer && game_bombsubtimer->elapsed() >= 0) {
            game_bomb_beep();
            // The beeps quicken as time runs out: 20 seconds left give 1500 ms between them, 19
            // give 1000, 7 give 200 and 3 give 100.
            int delay = remaining > 19 ? 1500 : remaining >= 16 ? 1000 : remaining >= 12 ? 750 : remaining >= 8 ? 400 : remaining >= 4 ? 200 : 100;
            game_bombsubtimer->reset(delay);
        }
        show_clock(remaining);
        if (remaining > 3 || remaining >= 1) return;
        // Set before the explosion, so that neither the next step nor anything the explosion calls
        // sets the bomb off a second time.
        game_bombtimer->time = -1;
        if (e_server == 1) {
            // Copied before the explosion, which may change the shared value; the 3 points go to
            // this id if he is still in the game afterwards.
            const int planter = game_planter;
            game_bomb_explode();
            if (set_sv_mapgoalscore == 1)
                if (auto p = Tpl::get(planter)) game_playerdata(planter, 1, p->score + 3);
        }
        if (game_bombsubtimer) game_bombsubtimer->reset(1000);
    }
    hud_min = hud_sec = 0;
}

// Ends the round when the make-up of the teams decides it; joined is 1 when a player's joining
// caused the check. It does nothing once an end is set, so the first result stands.
void game_roundsystem_playercheck(int joined) {
    if (game_roundend_mode_set != 0) return;
    const int gm = gmode_current();
    const int t = Tpl::count_t(), ct = Tpl::count_ct();
    if (timed_rounds(gm)) {
        if (joined == 1) {
            bool anyone_alive = false;
            for (const auto& p : Tpl::list)
                if (p->team >= 1 && p->team <= 3 && p->health >= 1) anyone_alive = true;
            // Mode 4 makes the next start wipe scores, money streaks and equipment. Two players in
            // the teams trigger it, so a match begins afresh when it gets its second player; a
            // third joining leaves the round alone.
            if (t + ct == 0 || t + ct == 2 || (t + ct == 1 && !anyone_alive)) game_roundend_mode(4, 4, 3000, 0);
        } else if (t == 0 || ct == 0) {
            game_roundend_mode(3, 3, 3000, 0);
        } else {
            const int living_t = Tpl::count_living(1), living_ct = Tpl::count_living(2);
            if (living_t == 0 && living_ct == 0) {
                // With nobody alive on either side, a planted bomb gives the round to team 1;
                // without one it is a draw.
                if (bomb_planted()) game_roundend_mode(1, 1, 5000, 0);
                else game_roundend_mode(3, 3, 3000, 0);
            } else if (living_t == 0) {
                // Team 1 being dead is not enough while the bomb is planted, as it can still go
                // off; the round then stays open.
                if (!bomb_planted()) game_roundend_mode(2, 2, 5000, 0);
            } else if (living_ct == 0) {
                game_roundend_mode(1, 1, 5000, 0);
            }
        }
    }
    // Tested again because the branch above may just have ended the round, and that result must
    // not be overwritten.
    if (gm == kModeZombies && game_roundend_mode_set == 0 && ct == 0) game_roundend_mode(60, 60, 5000, 0);
}

void game_roundsystem_hostagecheck() {
    if (game_roundend_mode_set != 0) return;
    int left = 0, rescued = 0;
    hostage_counts(left, rescued);
    // No hostage may be left and more than half must have been rescued: of four, two give 0.5 and
    // are not enough, three give 0.75 and end the round. The test on the mission count also
    // prevents a division by 0.
    if (left == 0 && map_mission_hostages > 0 &&
        static_cast<float>(rescued) / static_cast<float>(map_mission_hostages) > 0.5f)
        game_roundend_mode(31, 31, 3000, 0);
}

String GetMVPDescription(int mode) {
    switch (mode) {
        case 1: case 2: case 22: return u"for most eliminations";
        case 11: return u"for escaping from the terrorists";
        case 12: return u"for killing the VIP";
        case 20: return u"for detonating the bomb";
        case 21: return u"for defusing the bomb";
        case 31: return u"for rescuing most hostages";
        case 60: return u"for most infections";
        case 61: return u"for killing most zombies";
        default: return u" - ";
    }
}

// Team 1 or 2 limits the search to exactly that team, so a VIP (team 3) is not counted with 2;
// other values take everybody. Ties go to the earlier player, and 0 comes back if nobody has a
// positive value.
int GetHighestStats(const String& key, int team) {
    int best = 0, id = 0;
    for (const auto& p : Tpl::list) {
        if (team == 1 && p->team != 1) continue;
        if (team == 2 && p->team != 2) continue;
        int v = p->roundStats->GetValue(key);
        if (v > best) {
            best = v;
            id = p->id;
        }
    }
    return id;
}

// Returns a player's id, or 0 when nobody has dealt damage in the round.
int GetFunFact() { return GetHighestStats(u"DamageGiven", 0); }

// Sets the winning team and, for some modes, the best player: by kills and assists for 1, 2, 60
// and 61, the player handed in for 20 and 21, and by rescued hostages for 31. The other winning
// modes name a team alone. With set_sv_mvp off, both stay at the 0 that game_roundend_mode has
// just set.
void game_mvp_check(int mode, int player) {
    if (set_sv_mvp != 1) return;
    int winner = 0, mvp = 0;
    switch (mode) {
        case 1: case 60: winner = 1; mvp = best_of_team(1, score_of); break;
        case 2: case 61: winner = 2; mvp = best_of_team(2, score_of); break;
        case 10: case 12: case 30: winner = 1; break;
        case 11: case 22: winner = 2; break;
        case 20: winner = 1; mvp = Tpl::get(player) ? player : 0; break;
        case 21: winner = 2; mvp = Tpl::get(player) ? player : 0; break;
        case 31: winner = 2; mvp = GetHighestStats(u"HostagesRescued", 2); break;
        default: break;
    }
    game_win_team = winner;
    if (auto p = Tpl::get(mvp)) {
        game_mvp = mvp;
        game_playerdata(mvp, 10, p->mvp + 1);
    }
}

// The side effects of a round's end by type. It runs on the server as well as on clients, but only
// a client plays the announcer.
void game_roundend_competitive(int type) {
    if (e_server != 1) {
        // The announcer names the winning side, or a draw.
        int sound = -1;
        if (roundend_t_win(type)) sound = constants::kAnnouncerTWin;
        else if (roundend_ct_win(type)) sound = constants::kAnnouncerCTWin;
        else if (type == kRoundEndDraw) sound = constants::kAnnouncerDraw;
        if (sound >= 0) play(sfx_r[static_cast<size_t>(sound)], 0, 1.0f);
    }
    // The VIP has got away: his health goes to 0 so that he is out for the rest of the round, and
    // his own client remembers the escape in game_vipescaped.
    if (type == 11) {
        for (const auto& p : Tpl::list)
            if (p->team == 3) {
                p->health = 0;
                if (e_server != 1 && p->id == player_self()) game_vipescaped = 1;
            }
    } else if (type == 40) {
        game_message_flagremove(1);
    } else if (type == 41) {
        game_message_flagremove(2);
    }
}

// A negative mode only asks for the current one. 0 clears the end, as a round start does; 5 sets
// the end and runs the hook without a best player or a message; any other mode is also announced.
// Apart from the question, the result is 0.
int game_roundend_mode(int mode, int type, int delay, int player) {
    if (mode < 0) return game_roundend_mode_set;
    if (type < 0 && mode > 0)
        con(u"\u00A9255000000ERROR: Wrong roundend type (" + str(type) + u") / mode (" + str(mode) + u")");
    game_roundend_mode_set = mode;
    // The delay counts from here: game_roundsystem compares this timer with game_roundend_delay.
    if (game_roundend) game_roundend->reset(0);
    // Cleared before game_mvp_check, which fills them only in some cases; otherwise the last
    // round's winners would be announced again.
    game_mvp = game_win_team = 0;
    if (mode == 0) return 0;
    game_roundend_delay = delay;
    if (mode == 5) {
        hook_run(HOOK_ENDROUND, 5, delay);
        return 0;
    }
    game_mvp_check(mode, player);
    if (set_cp_roundend == 0) {
        game_message(0, 20, str(type), 1, 0);
        return 0;
    }
    // A client has recorded the end by now; announcing it is up to the server.
    if (e_server != 1) return 0;
    const String text = GetMVPDescription(mode);
    send_joined([&](Tudp_p& m) {
        m.wbyte(226);
        m.wbyte(1);
        m.wbyte(static_cast<uint8_t>(game_win_team));
        m.wbyte(static_cast<uint8_t>(game_mvp));
        m.wstr(text);
        m.wbyte(static_cast<uint8_t>(type));
    });
    hook_run(HOOK_ENDROUND, type, delay);
    game_roundend_competitive(type);
    return 0;
}

namespace {

// The steps a round start takes alike on the server and on a client: scores
// and streaks by the ended round's mode, the round clock, the world, the
// hostages and the per-round counters. L and R: the hostages left and rescued
// in the ended round.
void startround_common(int ended, int& L, int& R) {
    if (roundend_t_win(ended)) {
        ++game_score_t;
        ++game_winrow_t;
        game_winrow_ct = 0;
    } else if (roundend_ct_win(ended)) {
        ++game_score_ct;
        ++game_winrow_ct;
        game_winrow_t = 0;
    } else if (ended == 4 || ended == 5) {
        // Modes 4 and 5 restart the match. The round number becomes 0 here and 1 further down, and
        // that 1 is what makes game_startround hand out the start money.
        if (game_mapstart) game_mapstart->reset(0);
        game_score_t = game_score_ct = game_round = game_winrow_t = game_winrow_ct = 0;
        for (const auto& p : Tpl::list) {
            p->score = p->assists = p->deaths = p->armor = p->nv = p->defuse = p->mvp = p->bomb = p->gasmask = 0;
            p->teammatekilled = p->teamkills = p->hostagekills = p->teambuildingkills = p->speedmod = 0;
            p->freeweapons();
            if (p->respawn) p->respawn->reset(0);
        }
    } else if (ended == 3) {
        // After a draw no side has a streak, so neither gets the losing consolation.
        game_winrow_t = game_winrow_ct = 0;
    }
    // Must be counted before Thostage::roundstart, or the pay would be worked out from the new
    // round's hostages.
    hostage_counts(L, R);
    if (game_roundend) game_roundend->reset(0);
    // Opens the checks again before the hook below runs. The type of -1 raises no error, since
    // that test applies to modes above 0.
    game_roundend_mode(0, -1, 3000, 0);
    if (game_roundstart) game_roundstart->reset(0);
    game_phase = 0;
    ++game_round;
    // The local view's flash blindness does not outlast the round.
    e_flash = 0;
    round_objects_reset();
    hook_run(HOOK_STARTROUND_PRESPAWN, ended);
    if (game_bombtimer) game_bombtimer->time = 0;
    if (game_bombsubtimer) game_bombsubtimer->time = 0;
    Thostage::roundstart();
    if (map_noweapons == 2)
        for (const auto& p : Tpl::list) p->freeweapons();
    for (const auto& p : Tpl::list) {
        p->mmtrail.clear();
        p->roundStats->clear();
    }
    game_killsthisround = 0;
}

}  // namespace

// The server's round start, in a fixed order: score the old round, choose bomber and VIP, spawn,
// equip and pay, then send message 22, which needs the final positions, items and money.
// Punishments, hooks, bots and the map limits follow once the clients have been told.
void game_startround() {
    const int gm = gmode_current();
    // Kept in a local because startround_common sets the mode back to 0, while the pay and message
    // 22 still need it.
    const int ended = game_roundend_mode_set;
    round_physics_start();
    game_teambalance();
    int L = 0, R = 0;
    startround_common(ended, L, R);
    if (gm == kModeStandard && map_mission_bombspots > 0) {
        // Last round's items of type 55 must go first, so that the new bomber's is not an
        // additional one.
        Titem::freealltype(55);
        game_bomber = next_of(game_bomber, false);
    } else {
        game_bomber = 0;
    }
    // Chosen before the loop below takes team 3 away from the last VIP.
    game_vip = gm == kModeStandard && map_mission_vips > 0 ? next_of(game_vip, true) : 0;
    for (const auto& p : Tpl::list) {
        p->health = 0;
        p->bomb = p->flag = 0;
        // The old VIP goes back to team 2 before the new one is marked, so the same player can be
        // VIP twice running.
        if (p->team == 3) {
            p->team = 2;
            p->armor = 0;
        }
        if (p->id == game_vip) p->team = 3;
    }
    // Spawning and the hooks may change the player list, so the loops walk a copy of the ids and
    // look each player up again after such a call.
    std::vector<int> ids;
    for (const auto& p : Tpl::list) ids.push_back(p->id);
    for (int id : ids)
        if (auto p = Tpl::get(id); p && p->team >= 1 && p->team <= 3) game_spawnplayer(id, nullptr, 0, -1, -1);
    lua_parsebuffer.clear();
    const bool hostage_map = map_mission_hostages > 0;
    for (int id : ids) {
        auto p = Tpl::get(id);
        if (!p) continue;
        // The hook's commands join everybody's in the buffer, run once below.
        String items;
        if (p->team >= 1 && p->team <= 3) items = game_spawn_hook(id);
        p = Tpl::get(id);
        if (!p) continue;
        // A reload under way ends with a full magazine, as if its time had run.
        if (p->reload == 1) {
            game_reload(id, 2, 1);
            p = Tpl::get(id);
            if (!p) continue;
        }
        // Remembered because the VIP is put into team 2 while he is equipped; afterwards he gets
        // team 3 back with 200 armour and without the items he held before.
        const bool vip = p->team == 3;
        p->resetDamageFrom();
        p->reload = p->proc = p->spraytimer = p->bomb = p->teamchanges = p->namechanges = 0;
        p->grenrebuy.clear();
        if (p->team == 3) p->team = 2;
        p->fx_snow = p->fx_water = p->fx_flash = 0;
        p->net_moved = p->net_rotated = 0;
        if (p->team != 1 && p->team != 2) continue;
        // This list goes to its owner in message 22, so last round's entries must be gone before
        // the new equipment is handed out.
        p->givestuff.clear();
        if (vip) p->freeweapons();
        game_equip_player(id, items);
        p = Tpl::get(id);
        if (!p) continue;
        if (id == game_bomber) {
            p->bomb = 1;
            Titem::give(id, 55, -1, -1);
        }
        if (vip) {
            p->team = 3;
            p->armor = 200;
        }
        if (game_round == 1) {
            p->money = set_sv_startmoney[1];
            p->money_add = 0;
        } else {
            // Money put aside in money_add is paid now, together with the round's reward. The
            // limit below caps the sum: 15000 plus 2900 becomes 16000.
            p->money += p->money_add;
            p->money_add = 0;
            p->money += round_money(p->team, ended, game_winrow_t, game_winrow_ct, hostage_map, L, R);
        }
        p->money = std::clamp(p->money, 0, 16000);
    }
    // The bodies follow the round start's positions.
    if (set_sv_physics[1] != 0)
        for (const auto& p : Tpl::list) physics_player_set_position(p->id, static_cast<int>(p->x), static_cast<int>(p->y));
    // Everybody's position and look, then each receiver's own money and items.
    send_joined([&](Tudp_p& m, Tpl& receiver) {
        m.wbyte(22);
        m.wbyte(static_cast<uint8_t>(ended));
        // Counted with the same team test as the loop below, because the client takes this byte as
        // the number of records to read.
        int count = 0;
        for (const auto& p : Tpl::list)
            if (p->team >= 1 && p->team <= 3) ++count;
        m.wbyte(static_cast<uint8_t>(count));
        for (const auto& p : Tpl::list) {
            if (p->team < 1 || p->team > 3) continue;
            m.wbyte(static_cast<uint8_t>(p->id));
            m.wshort(static_cast<uint16_t>(static_cast<int>(p->x)));
            m.wshort(static_cast<uint16_t>(static_cast<int>(p->y)));
            m.wfloat(p->rot);
            m.wbyte(static_cast<uint8_t>(p->weapon ? p->weapon->typ : gmode_melee(p->team)));
            m.wbyte(static_cast<uint8_t>(p->armor));
            m.wbyte(static_cast<uint8_t>(p->getspecialbyte()));
        }
        // The limit of 16000 set above fits the 16 bits sent here.
        m.wshort(static_cast<uint16_t>(receiver.money));
        m.wbyte(static_cast<uint8_t>(receiver.givestuff.size()));
        for (int typ : receiver.givestuff) m.wbyte(static_cast<uint8_t>(typ));
    });
    if (gm == kModeZombies && set_sv_zombiespeedmod != 0)
        for (int id : ids)
            if (auto p = Tpl::get(id); p && p->team == 1)
                game_playerdata(id, 7, std::clamp(set_sv_zombiespeedmod, -100, 100) + 100);
    // The commands collected from the spawn hooks run only now, so what they change comes on top
    // of the state sent in message 22.
    lua_runpostparse();
    for (int id : ids) {
        auto p = Tpl::get(id);
        if (!p || p->teammatekilled < 1) continue;
        // Cleared before the kill and also when the punishment is off, so one team kill counts for
        // one round start at most.
        p->teammatekilled = 0;
        if (set_sv_tkpunish[1] == 1 && p->team > 0 && p->health > 0) {
            const String name = p->name;
            game_kill(id, 0, 0, 0, static_cast<int>(p->x), static_cast<int>(p->y), 0);
            const String text = replace_all(l[642], u"$1", name);
            game_message(0, 1, text, 1, 0);
        }
    }
    hook_run(HOOK_STARTROUND, ended);
    bot_startround();
    // Several limits may be reached at once, but the map is changed a single time, and not at all
    // if a change is already under way.
    if (e_changemap == 0) {
        bool reached = false;
        if (set_sv_timelimit[1] > 0 && game_mapstart &&
            static_cast<int64_t>(game_mapstart->elapsed()) >= static_cast<int64_t>(set_sv_timelimit[1]) * 60000) {
            con(u"sv_timelimit reached - changing map");
            reached = true;
        }
        if (set_sv_winlimit[1] >= 1 && (game_score_t >= set_sv_winlimit[1] || game_score_ct >= set_sv_winlimit[1])) {
            if (!reached) con(u"sv_winlimit reached - changing map");
            reached = true;
        } else if (set_sv_roundlimit[1] >= 1 && game_round > set_sv_roundlimit[1]) {
            if (!reached) con(u"sv_roundlimit reached - changing map");
            reached = true;
        }
        if (reached) game_limit_changemap();
    }
    if (set_autoscreen == 1) con(u"\u00A9255000000ERROR: Dedicated server can't take screenshots!");
    game_resetrebuy();
    game_vipescaped = 0;
}

// The client's round start from message 22. It spawns and pays nobody itself but takes positions,
// items and money from the server, so its reads must match the order and widths written there.
void game_startround(Tudp_p& m) {
    const int ended = m.rbyte();
    round_physics_start();
    int L = 0, R = 0;
    startround_common(ended, L, R);
    Titem::freealltype(55);
    for (const auto& p : Tpl::list) {
        p->reload = p->proc = p->spraytimer = p->bomb = p->flag = p->teamchanges = p->namechanges = 0;
        p->grenrebuy.clear();
        if (p->team == 3) {
            p->team = 2;
            p->armor = 0;
        }
        p->fx_snow = p->fx_water = p->fx_flash = 0;
        p->net_moved = p->net_rotated = 0;
    }
    // Each player's record: id, x, y, rotation, held item, armour, special.
    constexpr int kRecord = 12;
    const int count = m.rbyte();
    for (int i = 0; i < count && m.avail() >= kRecord; ++i) {
        const int id = m.rbyte();
        const int x = m.rshort(), y = m.rshort();
        const float rot = m.rfloat();
        const int held = m.rbyte(), armor = m.rbyte(), special = m.rbyte();
        auto p = Tpl::get(id);
        // Skipped only after the whole record has been read, so an unknown id does not shift the
        // records behind it.
        if (!p) continue;
        p->x = static_cast<float>(x);
        p->y = static_cast<float>(y);
        p->tilepos(1);
        physics_player_set_position(id, x, y);
        // A rotation that is not a finite number would spoil later angle calculations, so it
        // becomes 0.
        p->rot = std::isfinite(rot) ? rot : 0.0f;
        if (weapon_valid(held)) p->setweapon(held, 1);
        p->armor = armor;
        p->health = 100;
        p->setspecialbyte(special);
    }
    // The rest is the local player's: his money and the items given to him.
    // It is read whole either way, so that the datagram's next message is
    // read where it begins.
    const bool has_money = m.avail() >= 2;
    const int money = has_money ? m.rshort() : 0;
    // The count byte sets the size, at most 255; entries that a short message lacks become 0.
    std::vector<int> items(m.avail() >= 1 ? m.rbyte() : 0);
    for (auto& typ : items) typ = m.avail() >= 1 ? m.rbyte() : 0;
    auto me = e_player;
    // The rest is applied only if the local player is still the one registered under his id.
    if (!me || Tpl::get(me->id) != me) return;
    if (has_money) me->money = money;
    if (me->team == 3) me->freeweapons();
    for (int typ : items)
        if (weapon_valid(typ)) Titem::give(me->id, typ, -1, -1);
    // After the items have changed, the held type is selected again if he still owns it; otherwise
    // his best weapon is taken.
    if (me->weapon && me->getweapon(me->weapon->typ)) me->setweapon(me->weapon->typ, 1);
    else me->bestweapon();
    if (set_debug != 0)
        con(u"round " + str(game_round) + u" started: T " + str(game_score_t) + u" | CT " + str(game_score_ct) +
            u", money " + str(me->money));
}

}  // namespace zk
