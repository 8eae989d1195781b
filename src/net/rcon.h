// Remote control: console commands sent with the remote-control password on
// the game port (241 from a joined player, 242 from anyone), the password
// check 236, failed attempts counted per address with a lockout, and the
// client's side of the answers.
#pragma once

#include <cstdint>
#include <vector>

#include "console/above.h"
#include "core/text.h"

namespace zk {

struct Tpl;

// Client: 1 after the server confirmed `rcon_pw` (message 236).
inline int set_rcon_authstate = 0;
// Client: the server the remote-control window last sent a command to.
inline int32_t men_w_rc_svip = 0;
inline int men_w_rc_svport = 0;

// Failed attempts per address (the port is not part of the key). Reaching
// `mp_maxrconfails` locks the address out for a while, each lockout twice as
// long as the one before; a success forgets the address.
struct Trconfail {
    static void addfail(int32_t ip);
    // 1 allowed, 0 refused.
    static int checkfail(int32_t ip);
    static void freefails(int32_t ip);
    static void freeall();
    static int attempts(int32_t ip);
    static size_t size();
};

// The command as the log shows it: what the interpreter would give a word
// that sets a password is masked (`parse_masked`).
String rcon_masked(StringView command);
// 1 when the player's account or Steam id is in `sv_rconusers`.
int rcon_hasAccess(const Tpl& player);
// Server: checks and runs one remote command (ext 0 message 241, 1 message
// 242) and answers. Client: shows an answer code or text.
void game_rcon(const String& password, const String& command, int ext);
// The server's side of a remote command from `udp_con`, also while no game
// is hosted (the idle dedicated server).
void game_rcon_serve(const String& password, const String& command, int ext);
// Client: the remote-control window's send.
void game_rconsend(const String& address, const String& password, const String& command);

// Client: a console line of a remote command's output, as the server sent it:
// shown on the console, read for a remote `players` listing and added to
// the remote-control window's console while that window is open.
void rcon_remote_line(const String& line);

// Client: reads the lines of a remote `players` listing to learn the
// addresses and account numbers of the joined game's players.
struct Tconhandleremote {
    static inline int mode = 0;
    static void handle(const String& line);
};

}  // namespace zk
