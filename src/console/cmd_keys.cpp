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

template <int Type>
void buy() {
    if (const auto me = actor()) game_buy(me->id, Type, 0, 1, 0);
}

void kill_self() {
    const auto me = actor();
    if (!me) return;
    if (hosting()) game_kill(255, 0, 0, 0, 0, 0, 0);
    else send_to_server([](Tudp_p& m) { m.wbyte(19); }, 1);
}

void nightvision() {
    const auto me = actor();
    if (!me || me->health <= 0) return;
    if (me->nv == 1 || (me->team == 1 && set_sv_gamemode[1] == 4)) nightvision_toggle();
    else nightvision_off();
}

void specmode() {
    if (!in_game() || set_sv_specmode[1] != 1) return;
    hud_specmode_toggle();
    game_syncspec(0, 0);
}

}  // namespace

void commands_add_client_keys(void (*add)(StringView, void (*)())) {
    add(u"attack", [] { in_down_attack = 1; });
    add(u"attack2", [] { in_down_attack2 = 1; });
    add(u"forward", [] { in_down_forward = 1; });
    add(u"back", [] { in_down_back = 1; });
    add(u"left", [] { in_down_left = 1; });
    add(u"right", [] { in_down_right = 1; });
    add(u"speed", [] { in_down_speed = 1; });
    add(u"showscores", [] { in_down_showscores = 1; });
    add(u"voicesay", [] { in_down_voicesay = 1; });
    add(u"voicesayteam", [] { in_down_voicesayteam = 1; });
    add(u"use", [] { in_hit_use = 1; });
    add(u"rebuy", [] { hud_rebuy_arm(); });
    add(u"reload", [] {
        if (const auto me = actor()) game_reload(me->id, 1, 1);
    });
    add(u"drop", [] {
        if (const auto me = actor(); me && me->weapon >= 0) game_drop(me->id, me->weapon, 0, 0, 0, 0, 0, 0, 0, 1);
    });
    add(u"spray", [] {
        if (const auto me = actor()) game_spray(me->id, 0, 0, 0, 1);
    });
    add(u"flashlight", [] {
        if (const auto me = actor()) game_flashlight(me->id, me->flashlight == 1 ? 0 : 1, 1);
    });
    add(u"kill", kill_self);
    add(u"nightvision", nightvision);
    add(u"specmode", specmode);
    add(u"buyammo1", buy<61>);
    add(u"primammo", buy<61>);
    add(u"buyammo2", buy<62>);
    add(u"secammo", buy<62>);
    add(u"usp", buy<1>);
    add(u"glock", buy<2>);
    add(u"deagle", buy<3>);
    add(u"p228", buy<4>);
    add(u"elite", buy<5>);
    add(u"elites", buy<5>);
    add(u"fn57", buy<6>);
    add(u"m3", buy<10>);
    add(u"xm1014", buy<11>);
    add(u"mp5", buy<20>);
    add(u"tmp", buy<21>);
    add(u"p90", buy<22>);
    add(u"mac10", buy<23>);
    add(u"ump45", buy<24>);
    add(u"ak47", buy<30>);
    add(u"sg552", buy<31>);
    add(u"m4a1", buy<32>);
    add(u"aug", buy<33>);
    add(u"scout", buy<34>);
    add(u"awp", buy<35>);
    add(u"g3sg1", buy<36>);
    add(u"sg550", buy<37>);
    add(u"galil", buy<38>);
    add(u"famas", buy<39>);
    add(u"m249", buy<40>);
    add(u"shield", buy<41>);
    add(u"hegren", buy<51>);
    add(u"flash", buy<52>);
    add(u"sgren", buy<53>);
    add(u"flare", buy<54>);
    add(u"defuser", buy<56>);
    add(u"vest", buy<57>);
    add(u"vesthelm", buy<58>);
    add(u"nvgs", buy<59>);
}

}  // namespace zk
