// The messages of the script exchanges: client data (53), the bind list
// (224), key presses and releases (227, 228) and script menus (235).
#include "core/state.h"
#include "game/send.h"
#include "net/above.h"
#include "net/client_data.h"
#include "net/handler_checks.h"
#include "net/handler_contract.h"
#include "net/handlers.h"
#include "net/key_codes.h"

namespace zk {

namespace {

// A wide text whose units all lie inside the datagram; false otherwise.
bool read_wide(Tudp_p& p, String& out) {
    if (p.avail() < 2) return false;
    const int n = p.rshort();
    // `n` counts 16-bit units, so 3 units need 6 bytes. Checking before the resize leaves `out`
    // untouched when the text is cut off.
    if (p.avail() < 2 * n) return false;
    out.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = static_cast<char16_t>(p.rshort());
    return true;
}

// A short text whose bytes all lie inside the datagram; false otherwise.
bool read_short_text(Tudp_p& p, String& out) {
    // The length byte is peeked at `readpos` without moving it, because `rsstr` reads it itself: a
    // length of 5 needs 6 bytes in all.
    if (p.avail() < 1 || p.avail() < 1 + p.d[static_cast<size_t>(p.readpos)]) return false;
    out = p.rsstr();
    return true;
}

int key_message(int state) {
    if (e_server != 1) return kNetWrongSide;
    int result = kNetOk;
    const int pid = server_sender(2, result);
    if (pid < 1) return result;
    // Runs before the key code is read, so messages with bad codes pass through the flood check
    // too.
    if (!flood_pass(pid, state == 1 ? 227 : 228, -1, result)) return result;
    const int code = udp_p->rshort();
    if (code == 0 || code > 299) return kNetMalformed;
    // A code from `kKeyCodes` up to 299 is ignored without an error; only 0 and codes above 299
    // count as malformed.
    if (code >= kKeyCodes) return kNetOk;
    lua_bind_receive(pid, code, state);
    return kNetOk;
}

}  // namespace

// Works both ways: the client receives a mode, with a text for modes 4 and 5, and sends the local
// data back under the same mode byte, which the server reads into `d` before `clientdata_read`
// takes the rest.
int n053_clientdata() {
    if (e_server == 1) {
        if (udp_p->avail() < 1) return kNetMalformed;
        const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
        if (pid < 1) return kNetBadSender;
        ClientData d;
        d.mode = udp_p->rbyte();
        if (d.mode > 6 || !clientdata_read(*udp_p, d)) return kNetMalformed;
        clientdata_hook(pid, d);
        return kNetOk;
    }
    if (const int r = client_check(1); r != kNetOk) return r;
    const int mode = udp_p->rbyte();
    if (mode > 6) return kNetMalformed;
    String parameter;
    if ((mode == 4 || mode == 5) && !read_short_text(*udp_p, parameter)) return kNetMalformed;
    const ClientData d = clientdata_local(mode, parameter);
    send_server(
        [&](Tudp_p& p) {
            p.wbyte(53);
            p.wbyte(static_cast<uint8_t>(mode));
            clientdata_write(p, d);
        },
        1);
    return kNetOk;
}

int n224_luabindlist() {
    if (e_server == 1) return kNetWrongSide;
    if (const int r = client_check(2); r != kNetOk) return r;
    const int count = udp_p->rshort();
    // Checked before `lua_bind_clear`, so a list cut short leaves the earlier binds in place.
    if (udp_p->avail() < 2 * count) return kNetMalformed;
    lua_bind_clear();
    for (int i = 0; i < count; ++i) {
        const int code = udp_p->rshort();
        if (code < kKeyCodes) lua_bind_add(code);
    }
    return kNetOk;
}

int n227_luabind() { return key_message(1); }
int n228_luabind() { return key_message(0); }

int n235_luamenu() {
    // The shortest message has an empty text: player 1 byte, length 2, button or mark 1, together
    // 4.
    if (udp_p->avail() < 4) return kNetMalformed;
    if (e_server == 1) {
        const int pid = udp_con ? game_net_pid(udp_con->ip, udp_con->port) : 0;
        if (pid < 1) return kNetBadSender;
        const int player = udp_p->rbyte();
        String title;
        if (!read_wide(*udp_p, title) || udp_p->avail() < 1) return kNetMalformed;
        const int button = udp_p->rbyte();
        // The player byte must name the sender found by address, so a player can answer a menu
        // only for himself; a mismatch ends before the flood check.
        if (player != pid) return kNetMalformed;
        int result = kNetOk;
        if (!flood_pass(pid, 235, -1, result)) return result;
        game_luamenu(player, title, button, 0);
        return kNetOk;
    }
    if (const int r = client_check(4); r != kNetOk) return r;
    const int player = udp_p->rbyte();
    String text;
    if (!read_wide(*udp_p, text) || udp_p->avail() < 1) return kNetMalformed;
    const int mark = udp_p->rbyte();
    game_luamenu(player, text, mark, 0);
    return kNetOk;
}

}  // namespace zk
