// The item, building and object messages: buying (23), dropping (24),
// collecting (25), using (26), hostage events (29), the bomb and timed
// processes (30), entity events (31), items appearing (33) and fading (40),
// building (34) and the life of dynamic objects (35 to 38, 49). On the server
// each goes through the common contract and hands the request to the game
// rules, which check the rest and tell the others; a client applies what its
// server announced.
#include "core/state.h"
#include "game/attack.h"
#include "game/bomb.h"
#include "game/game.h"
#include "game/player.h"
#include "net/handler_contract.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "objects/dynobject.h"
#include "objects/hostage.h"
#include "objects/item.h"
#include "world/trigger.h"

namespace zk {

int n023_buy() {
    // A client's item type from 200 on is a refusal code of the buy rules.
    static constexpr MsgRule rule{23, MsgDir::Both, "bb", "pbwb"};
    return net_message(
        rule, [](int pid, const MsgFields& f) { game_buy(pid, f[0], 0, 1, f[1]); },
        [](const MsgFields& f) { game_buy(f[0], f[1], f[2], 0, f[3]); });
}

int n024_drop() {
    static constexpr MsgRule rule{24, MsgDir::Both, "bwwb", "pbwwbwwwb"};
    return net_message(
        rule, [](int pid, const MsgFields& f) { game_drop(pid, f[0], f[1], f[2], f[3], 0, 0, 0, 0, 0); },
        [](const MsgFields& f) { game_drop(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], 0); },
        // The dead drop nothing on request, and their requests cost no rate.
        [](int pid, const MsgFields&) {
            auto p = Tpl::get(pid);
            return p && p->health >= 1;
        });
}

int n025_collect() {
    static constexpr MsgRule rule{25, MsgDir::FromServer, "", "pwbwwb"};
    return net_message(rule, nullptr,
                       [](const MsgFields& f) { game_collect(f[0], f[1], f[2], f[3], f[4], f[5]); });
}

int n026_use() {
    static constexpr MsgRule rule{26, MsgDir::Both, "biww", "pbiww"};
    return net_message(
        rule, [](int pid, const MsgFields& f) { game_use(pid, f[0], f[1], f[2], f[3], 0); },
        [](const MsgFields& f) { game_use(f[0], f[1], f[2], f[3], f[4], 0); });
}

int n029_hostage() {
    static constexpr MsgRule rule{29, MsgDir::FromServer, "", "bbww"};
    return net_message(rule, nullptr, [](const MsgFields& f) { Thostage::apply_message(f[0], f[1], f[2], f[3]); });
}

int n030_process() {
    // A sender that is no player is ignored rather than refused.
    if (e_server == 1 && !(udp_con && game_net_pid(udp_con->ip, udp_con->port) > 0)) return kNetOk;
    static constexpr MsgRule rule{30, MsgDir::Both, "b", "bb"};
    return net_message(
        rule,
        [](int pid, const MsgFields& f) -> int {
            int result = kNetOk;
            if (!flood_pass(pid, 30, -1, result)) return result;
            // Only starting or aborting a plant and cancelling a defusal come
            // from a client; the completions are the server's own.
            if (f[0] == 3) return kNetWrongSide;
            auto p = Tpl::get(pid);
            if (!p) return kNetOk;
            if (f[0] == 1 || f[0] == 2) game_weapon_bomb(*p, f[0], 0, 0, 0, 0, 0);
            else if (f[0] == 4) game_process(p.get(), 4, 0);
            return kNetOk;
        },
        [](const MsgFields& f) -> int {
            auto p = Tpl::get(f[0]);
            switch (f[1]) {
                case 1: case 2:
                    if (p) game_weapon_bomb(*p, f[1], 0, 0, 0, 0, 0);
                    break;
                case 3: {
                    // Without the bomb's place and timer nothing is read.
                    if (udp_p->avail() < 7) break;
                    const int x = udp_p->rshort(), y = udp_p->rshort(), item = udp_p->rshort(), timer = udp_p->rbyte();
                    if (p) game_weapon_bomb(*p, 3, 0, x, y, item, timer);
                    break;
                }
                case 4: case 5: case 6: game_process(p.get(), f[1], 0); break;
                default: break;
            }
            return kNetOk;
        });
}

int n031_entityevent() {
    static constexpr MsgRule rule{31, MsgDir::FromServer, "", "wwb"};
    return net_message(rule, nullptr, [](const MsgFields& f) { Tee::run(f[0], f[1], f[2], 0, 1, 0, 0); });
}

int n033_spawnitem() {
    // The amounts travel plus one (0: the type's default); missing trailing
    // amounts read as 0.
    static constexpr MsgRule rule{33, MsgDir::FromServer, "", "bwwwww", -1, 7};
    return net_message(rule, nullptr,
                       [](const MsgFields& f) { game_spawnitem(f[0], f[2], f[3], f[1], 0, f[4] - 1, f[5] - 1); });
}

int n034_build() {
    // The rotation travels as degrees + 1000.
    static constexpr MsgRule rule{34, MsgDir::Both, "bwwbw", "pbbwwbwww"};
    return net_message(
        rule,
        [](int pid, const MsgFields& f) {
            game_build(pid, 0, f[0], f[1], f[2], f[3], 0, 0, static_cast<float>(f[4] - 1000), 1);
        },
        [](const MsgFields& f) {
            game_build(f[0], f[1], f[2], f[3], f[4], f[5], f[7], f[8], static_cast<float>(f[6] - 1000), 0);
        });
}

int n035_doremove() {
    static constexpr MsgRule rule{35, MsgDir::FromServer, "", "w"};
    return net_message(rule, nullptr, [](const MsgFields& f) { Tdo::kill(f[0], 0); });
}

int n036_domode() {
    // The object reads the rest of the message itself.
    static constexpr MsgRule rule{36, MsgDir::FromServer, "", "wb"};
    return net_message(rule, nullptr, [](const MsgFields& f) { Tdo::getdata(f[0], f[1], udp_p.get(), 0); });
}

int n037_dohealth() {
    static constexpr MsgRule rule{37, MsgDir::FromServer, "", "wb"};
    return net_message(rule, nullptr, [](const MsgFields& f) {
        if (f[1] > 200) return;
        if (auto o = Tdo::get(f[0])) o->health = f[1];
    });
}

int n038_dodata() {
    // Nothing sends it: a long enough body is passed over unread.
    static constexpr MsgRule rule{38, MsgDir::FromServer, "", "", -1, 3};
    return net_message(rule, nullptr, [](const MsgFields&) {});
}

int n040_killdwpn() {
    static constexpr MsgRule rule{40, MsgDir::FromServer, "", "w"};
    return net_message(rule, nullptr, [](const MsgFields& f) { Titem::fadeout(f[0]); });
}

int n049_dospawn() {
    static constexpr MsgRule rule{49, MsgDir::FromServer, "", "wbwwabbb"};
    return net_message(rule, nullptr, [](const MsgFields& f) {
        Tdo::spawn(f[0], f[1], f[2], f[3], msg_angle(f[4]), f[5], f[6], f[7], 1);
    });
}

}  // namespace zk
