// The client's key and action words: on a client they press the keys of this
// frame and make the local player act (a joined client's actions go to its
// server as requests). A dedicated server has no local player, so there they
// only set flags nothing reads.
#include "console/above.h"
#include "console/actions.h"
#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/settings.h"
#include "core/state.h"
#include "net/udp/udp.h"

namespace zk {

namespace {

// The local player while a game runs, else none.
std::optional<PlayerFacts> actor() { return in_game() ? local_player() : std::nullopt; }

// The item number is a template argument, so each use such as buy<30> becomes its own function
// without parameters, the same shape as the other handlers given to add. The number reaches
// game_buy as its second argument. Without a running game or a local player the word ends
// silently.
template <int Type>
void buy() {
    // in_autobuying is read when the word runs, not when it is registered, so the same word passes
    // on whatever the flag holds at that moment.
    if (const auto me = actor()) game_buy(me->id, Type, 0, 1, in_autobuying);
}

// Takes one of two routes. A hosting process carries out the kill itself through game_kill; a
// joined client sends its server a message holding the single byte 19 and changes nothing locally.
// The message names no player, and me only decides whether the word does anything at all.
void kill_self() {
    const auto me = actor();
    if (!me) return;
    if (hosting()) game_kill(255, 0, 0, 0, 0, 0, 0);
    else send_to_server([](Tudp_p& m) { m.wbyte(19); }, 1);
}

// A dead player gets no reaction. A living one may toggle when nv is 1, or without it when on team
// 1 in game mode 4. With nv 0, team 1 toggles in mode 4 but reaches nightvision_off in mode 0.
// That last branch switches off instead of just returning, so night vision does not stay on for a
// player who no longer meets the condition.
void nightvision() {
    const auto me = actor();
    if (!me || me->health <= 0) return;
    if (me->nv == 1 || (me->team == 1 && set_sv_gamemode[1] == 4)) nightvision_toggle();
    else nightvision_off();
}

// Depends on the running game and on the setting being exactly 1, not on a local player as the
// words using actor() do. The toggle has to come before game_syncspec, which would otherwise run
// while the old view still held.
void specmode() {
    if (!in_game() || set_sv_specmode[1] != 1) return;
    hud_specmode_toggle();
    game_syncspec(0, 0);
}

}  // namespace

// Called from commands_add_interpreter with the same add, so these words join the interpreter's
// own. None of the handlers reads an argument.
void commands_add_client_keys(CommandAdd add) {
    // The key words only raise a flag and test neither game nor player. Running one twice before
    // the flag is read still leaves 1, so it counts once.
    add(u"attack", {u"", u"Client key: fire."}, [] { in_down_attack = 1; });
    add(u"attack2", {u"", u"Client key: second fire mode."}, [] { in_down_attack2 = 1; });
    add(u"forward", {u"", u"Client key: move up."}, [] { in_down_forward = 1; });
    add(u"back", {u"", u"Client key: move down."}, [] { in_down_back = 1; });
    add(u"left", {u"", u"Client key: move left."}, [] { in_down_left = 1; });
    add(u"right", {u"", u"Client key: move right."}, [] { in_down_right = 1; });
    add(u"speed", {u"", u"Client key: walk slowly."}, [] { in_down_speed = 1; });
    add(u"showscores", {u"", u"Client key: show the scores."}, [] { in_down_showscores = 1; });
    add(u"voicesay", {u"", u"Client key: voice chat to all."}, [] { in_down_voicesay = 1; });
    add(u"voicesayteam", {u"", u"Client key: voice chat to the team."}, [] { in_down_voicesayteam = 1; });
    // Sets an in_hit_ flag, unlike the in_down_ flags of the key words above.
    add(u"use", {u"", u"Client key: use."}, [] { in_hit_use = 1; });
    add(u"rebuy", {u"", u"Client: buys the last purchase again."}, [] { hud_rebuy_arm(); });
    add(u"reload", {u"", u"Client: reloads the local player's weapon."}, [] {
        if (const auto me = actor()) game_reload(me->id, 1, 1);
    });
    add(u"drop", {u"", u"Client: drops the local player's weapon."}, [] {
        // The presence test must come first, because weapon is read through the optional. A
        // negative weapon means no drop, while 0 passes.
        if (const auto me = actor(); me && me->weapon >= 0) game_drop(me->id, me->weapon, 0, 0, 0, 0, 0, 0, 0, 1);
    });
    add(u"spray", {u"", u"Client: sprays the local player's logo."}, [] {
        if (const auto me = actor()) game_spray(me->id, 0, 0, 0, 1);
    });
    add(u"flashlight", {u"", u"Client: switches the local player's flashlight."}, [] {
        // Passes the wanted state, not a request to flip: 1 gives 0, and any other value gives 1.
        if (const auto me = actor()) game_flashlight(me->id, me->flashlight == 1 ? 0 : 1, 1);
    });
    add(u"kill", {u"", u"Client: the local player kills himself."}, kill_self);
    add(u"nightvision", {u"", u"Client: switches night vision."}, nightvision);
    add(u"specmode", {u"", u"Client: switches the spectator view."}, specmode);
    // The template number alone ties a word to what it buys. Words with the same number are
    // synonyms, as buyammo1 and primammo are with 61.
    add(u"buyammo1", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<61>);
    add(u"primammo", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<61>);
    add(u"buyammo2", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<62>);
    add(u"secammo", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<62>);
    add(u"usp", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<1>);
    add(u"glock", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<2>);
    add(u"deagle", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<3>);
    add(u"p228", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<4>);
    add(u"elite", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<5>);
    add(u"elites", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<5>);
    add(u"fn57", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<6>);
    // The numbers leave gaps, here from 6 to 10, so they cannot be derived from a word's place in
    // the list.
    add(u"m3", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<10>);
    add(u"xm1014", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<11>);
    add(u"mp5", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<20>);
    add(u"tmp", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<21>);
    add(u"p90", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<22>);
    add(u"mac10", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<23>);
    add(u"ump45", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<24>);
    add(u"ak47", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<30>);
    add(u"sg552", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<31>);
    add(u"m4a1", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<32>);
    add(u"aug", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<33>);
    add(u"scout", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<34>);
    add(u"awp", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<35>);
    add(u"g3sg1", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<36>);
    add(u"sg550", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<37>);
    add(u"galil", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<38>);
    add(u"famas", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<39>);
    add(u"m249", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<40>);
    add(u"shield", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<41>);
    add(u"hegren", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<51>);
    add(u"flash", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<52>);
    add(u"sgren", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<53>);
    add(u"flare", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<54>);
    add(u"defuser", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<56>);
    add(u"vest", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<57>);
    add(u"vesthelm", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<58>);
    add(u"nvgs", {u"", u"Client: buys this weapon or item for the local player (in game)."}, buy<59>);
}

}  // namespace zk
