// Client commands for remote control and display.
#include "console/commands.h"
#include "console/con.h"
#include "core/state.h"
#include "net/rcon.h"

namespace zk {

void cmd_rcon(const String& command) {
    if (e_server == 1) con(u"\u00A9255000000ERROR: You are the server. You don't have to use rcon.");
    else rcon_send_command(command);
}

void cmd_res(const String& resolution) {
    if (split(resolution, u"x").size() != 2)
        con(u"\u00A9255000000ERROR: failed to recognize resolution argument! (" + resolution + u")");
}

// Evaluated against the windowed flag and not stored.
void cmd_win(const String&) {}

}  // namespace zk
