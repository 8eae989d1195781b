// Online network commands. Each handler receives its arguments as the command
// table read them.
#include "console/commands.h"

#include "console/con.h"
#include "console/settings.h"
#include "core/state.h"
#include "net/korb.h"
#include "net/server_start.h"

namespace zk {

void cmd_korbinfo() {}
void cmd_korbping() {}
void cmd_korbcheckip(const String& address) { korb_checkip(address); }
void cmd_korbgetname(const String& id) { korb_getname(id); }

void cmd_korbaddserver() {
    if (e_server == 1) {
        con(u"forced korb_addserver...");
        korb_server_update = 0;
        korb_server(1);
    }
    if (set_sv_lan[1] == 1) con(u"\u00A9255000000ERROR: Can't add server. LAN mode is activated!");
    else if (e_server != 1) con(u"\u00A9255000000ERROR: Can't add server. Start your server first!");
}

}  // namespace zk
