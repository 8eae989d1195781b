// The bomb and process message (30, both directions) and what a client
// takes from its server about the world's look and the settings: effects
// (48), tiles (62), the background (66) and server settings (237).
#include "core/state.h"
#include "game/attack.h"
#include "game/bomb.h"
#include "game/game.h"
#include "game/maplook.h"
#include "game/player.h"
#include "net/floodguard.h"
#include "net/handlers.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "objects/wire.h"
#include "world/mapfile.h"

namespace zk {

namespace {

// A client's checks: a server's message, from the server it joined, with at
// least `need` bytes.
int client_check(int need) {
    // The side is tested first and the length last, and nothing is read here, so a handler that
    // gets kNetOk starts at its first field. `need` covers only the fields common to every form of
    // a message; optional fields need their own avail() test.
    if (e_server == 1) return kNetWrongSide;
    if (!net_from_joined_server()) return kNetBadSender;
    if (udp_p->avail() < need) return kNetMalformed;
    return kNetOk;
}

int coord16() { return static_cast<int>(wire_coord_read(udp_p->rshort())); }

}  // namespace

// On the server the player comes from the sending connection, so a client acts only for itself; on
// a client the message names the player in its first byte.
int n030_process() {
    if (e_server == 1) {
        // Only starting or aborting a plant and cancelling a defusal come from
        // a client; the completions are the server's own.
        const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
        if (pid < 1) return kNetOk;
        if (udp_p->avail() < 1) return kNetMalformed;
        const int action = udp_p->rbyte();
        // A message stopped by the flood guard is dropped but still answered with kNetOk, as is
        // one whose sender has no player.
        if (Tfloodguard::iguard(static_cast<uint8_t>(pid), udp_con->ip, 30, 60, 3000) == 0) return kNetOk;
        auto p = Tpl::get(pid);
        if (!p) return kNetOk;
        if (action == 1 || action == 2) game_weapon_bomb(*p, action, 0, 0, 0, 0, 0);
        else if (action == 3) return kNetWrongSide;
        else if (action == 4) game_process(p.get(), 4, 0);
        return kNetOk;
    }
    if (int r = client_check(2); r != kNetOk) return r;
    const int pid = udp_p->rbyte();
    const int action = udp_p->rbyte();
    auto p = Tpl::get(pid);
    switch (action) {
        case 1: case 2:
            if (p) game_weapon_bomb(*p, action, 0, 0, 0, 0, 0);
            break;
        case 3: {
            // Seven bytes are three shorts and the timer byte; a shorter message is dropped
            // without an error.
            if (udp_p->avail() < 7) break;
            // The declarators of one declaration are evaluated left to right, which keeps the wire
            // order. Reads placed directly in the call's arguments would have no fixed order.
            const int x = udp_p->rshort(), y = udp_p->rshort(), item = udp_p->rshort(), timer = udp_p->rbyte();
            if (p) game_weapon_bomb(*p, 3, 0, x, y, item, timer);
            break;
        }
        case 4: case 5: case 6: game_process(p.get(), action, 0); break;
        default: break;
    }
    return kNetOk;
}

int n048_fx() {
    if (int r = client_check(9); r != kNetOk) return r;
    const int type = udp_p->rbyte();
    const int x = coord16(), y = coord16();
    const int p4 = udp_p->rshort(), p5 = udp_p->rshort();
    int r = 0, g = 0, b = 0;
    String text;
    // The type decides the length: below 100 the 9 fixed bytes suffice, from 100 three colour
    // bytes follow, and from 200 a text as well. Type 200 thus needs at least 9 + 3 + 1 = 13
    // bytes.
    if (type >= 100) {
        if (udp_p->avail() < 3) return kNetMalformed;
        r = udp_p->rbyte();
        g = udp_p->rbyte();
        b = udp_p->rbyte();
    }
    if (type >= 200) {
        if (udp_p->avail() < 1) return kNetMalformed;
        text = udp_p->rsstr();
    }
    game_fx(type, x, y, p4, p5, r, g, b, text);
    return kNetOk;
}

int n062_settile() {
    if (int r = client_check(5); r != kNetOk) return r;
    const int x = udp_p->rshort(), y = udp_p->rshort(), tile = udp_p->rbyte();
    // The short form is 5 bytes, the long one 11. With fewer than 6 left, the tile gets rotation
    // 0, colour 255, 255, 255, overlay 0 and frame 0.
    if (udp_p->avail() < 6) {
        game_settile(x, y, tile, 0, 255, 255, 255, 0, 0);
        return kNetOk;
    }
    const int rot = udp_p->rbyte(), r = udp_p->rbyte(), g = udp_p->rbyte(), b = udp_p->rbyte();
    const int overlay = udp_p->rbyte(), frame = udp_p->rbyte();
    game_settile(x, y, tile, rot, r, g, b, overlay, frame);
    return kNetOk;
}

int n066_setbackground() {
    if (int r = client_check(1); r != kNetOk) return r;
    switch (udp_p->rbyte()) {
        case 1: game_setbackground(udp_p->rsstr()); break;
        case 2: {
            // x comes first on the wire, so it is read before y.
            const int x = udp_p->rint();
            map_back_scr_y = static_cast<float>(udp_p->rint());
            map_back_scr_x = static_cast<float>(x);
            break;
        }
        case 3: map_back_scr_tile = udp_p->rint(); break;
        default: break;
    }
    return kNetOk;
}

int n237_changesettings() {
    if (int r = client_check(2); r != kNetOk) return r;
    const int id = udp_p->rbyte();
    if (id == 1 || id == 11 || id == 12) {
        game_serversettings(id, 0, udp_p->rsstr());
        return kNetOk;
    }
    // Id 1 was handled above, so this turns away 0 and everything from 25 up; the remaining ids
    // carry an integer.
    if (id < 2 || id > 24) return kNetBadSubtype;
    game_serversettings(id, udp_p->rint(), String());
    return kNetOk;
}

}  // namespace zk
