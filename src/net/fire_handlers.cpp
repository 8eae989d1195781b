// The firing and weapon messages: fire (7), secondary function (8), weapon
// switch (9), reload (16), grenade throw (27), flash value (60), fire at an
// angle (68), the weapon value table (69) and set ammunition (61). On the
// server each goes through the common contract and hands the action to the
// game rules, which tell the others; a client replays the named player's
// action as its server announced it.
#include "core/state.h"
#include "game/attack.h"
#include "game/game.h"
#include "game/player.h"
#include "net/above.h"
#include "net/handler_checks.h"
#include "net/handler_contract.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "objects/weapons.h"

namespace zk {

namespace {

// The spread index of the player's next shot; 0 is stored as 1.
void set_spread(int pid, int index) {
    if (auto p = Tpl::get(pid)) p->random = index == 0 ? 1 : index;
}

}  // namespace

int n007_fire() {
    // The server reads the index without a length test: a missing byte is 0.
    static constexpr MsgRule rule{7, MsgDir::Both, "b", "pb", 0, 1};
    return net_message(
        rule,
        [](int pid, const MsgFields& f) {
            set_spread(pid, f[0]);
            game_attack(pid, 1);
        },
        [](const MsgFields& f) {
            set_spread(f[0], f[1]);
            game_attack(f[0], 0);
        });
}

int n008_firemode() {
    static constexpr MsgRule rule{8, MsgDir::Both, "b", "pb"};
    return net_message(
        rule, [](int pid, const MsgFields& f) { game_attack2(pid, f[0], 0); },
        [](const MsgFields& f) { game_attack2(f[0], f[1], 0); });
}

int n009_weapon() {
    static constexpr MsgRule rule{9, MsgDir::Both, "bb", "pbb", -1, -1, true};
    return net_message(
        rule, [](int pid, const MsgFields& f) { game_selectweapon(pid, f[0], f[1], 2); },
        [](const MsgFields& f) { game_selectweapon(f[0], f[1], f[2], 0); });
}

int n016_reload() {
    static constexpr MsgRule rule{16, MsgDir::Both, "b", "pb"};
    return net_message(
        rule, [](int pid, const MsgFields& f) { game_reload(pid, f[0], 1); },
        [](const MsgFields& f) { game_reload(f[0], f[1], 0); });
}

int n027_projectile() {
    static constexpr MsgRule rule{27, MsgDir::Both, "bwwaw", "pbwwaw"};
    return net_message(
        rule,
        [](int pid, const MsgFields& f) {
            if (auto p = Tpl::get(pid)) game_weapon_grenade_net(*p, f[0], f[1], f[2], f[4], 1, msg_angle(f[3]));
        },
        [](const MsgFields& f) {
            if (auto p = Tpl::get(f[0])) game_weapon_grenade_net(*p, f[1], f[2], f[3], f[5], 0, msg_angle(f[4]));
        },
        // Only the living of a team throw; the others' reports cost no rate.
        [](int pid, const MsgFields&) {
            auto p = Tpl::get(pid);
            return p && p->health >= 1 && p->team >= 1;
        });
}

int n060_specflash() {
    static constexpr MsgRule rule{60, MsgDir::Both, "b", "pb"};
    return net_message(
        rule, [](int pid, const MsgFields& f) { game_setflash(pid, f[0], 1); },
        [](const MsgFields& f) { game_setflash(f[0], f[1], 0); });
}

int n068_firedirection() {
    static constexpr MsgRule rule{68, MsgDir::Both, "a", "pa", -1, -1, true};
    return net_message(
        rule, [](int pid, const MsgFields& f) { game_attack_recoil(pid, 1, msg_angle(f[0])); },
        [](const MsgFields& f) { game_attack_recoil(f[0], 0, msg_angle(f[1])); });
}

int n069_weapondata() {
    if (e_server == 1) return kNetWrongSide;
    if (int r = msg_from_server(); r != kNetOk) return r;
    // One byte or none is no table: nothing is read.
    if (udp_p->avail() <= 1) return kNetOk;
    // A block that runs past the message is stored as none; the values in
    // force stay.
    auto block = udp_p->rbank();
    weaponDataCompressed = block ? std::make_shared<Bank>(std::move(*block)) : nullptr;
    if (weaponDataCompressed) weapons_loadValuesFromCompressedBank();
    return kNetOk;
}

int n061_setammo() {
    if (e_server == 1) return kNetWrongSide;
    if (int r = client_check(6); r != kNetOk) return r;
    const int id = udp_p->rbyte();
    const int typ = udp_p->rbyte();
    const int magazine = udp_p->rshort();
    const int reserve = udp_p->rshort();
    game_setammo(id, typ, magazine, reserve);
    return kNetOk;
}

}  // namespace zk
