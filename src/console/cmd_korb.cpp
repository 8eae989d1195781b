// Online network commands. Each handler receives its arguments as the command
// table read them; the requests leave in packets of their own.
#include "console/commands.h"

#include "console/above.h"
#include "console/cmd_rules.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/helpers.h"
#include "core/netaddr.h"
#include "core/state.h"

namespace zk {

void cmd_korbinfo() {
    // The state is copied once into k, so all the lines below describe the same moment.
    const KorbStatus k = korb_status();
    con(u"----- K.O.R.B. Info -----");
    // The host text uses "|" as a separator; "a|b" is printed as "a | b" to keep the parts
    // readable.
    con(u"Masterserver Connection Data: " + replace_all(k.host, u"|", u" | "));
    con(u"Masterserver Address: " + ip_to_dotted(k.ip) + u":" + str(int32_t(k.port)));
    con(u"News Timestamp: " + k.newsstamp);
    if (k.needupdate != 0) con(u"Need Update: Yes, need update to " + k.needupdateto);
    else con(u"Need Update: No, version is up to date!");
    con(u"Server Entry State: " + str(int32_t(k.server_mode)) + u" (refresh in " + str(int32_t(k.server_update)) +
        u" s)");
    con(u"User Login State: " + str(int32_t(k.user_mode)) + u" (refresh in " + str(int32_t(k.user_update)) +
        u" s)");
    con(u"User Data: " + k.uname + u", #" + str(int32_t(k.uid)));
}

void cmd_korbping() {
    // The ping leaves first and the line below only tells that it was sent; it says nothing of an
    // answer.
    korb_send_ping();
    con(u"\u00A9000125000K.O.R.B.: Sending ping-message...");
}

void cmd_korbcheckip(const String& address) { korb_checkip(address); }
void cmd_korbgetname(const String& id) { korb_getname(id); }

// Asks for a new server list entry at once instead of waiting for the next refresh. A process that
// is not hosting has no server to list and returns before anything is requested.
void cmd_korbaddserver() {
    if (!hosting()) {
        con(kRed + u"ERROR: Can't add server. Start your server first!");
        return;
    }
    con(u"forced korb_addserver...");
    korb_server_now();
    if (set_sv_lan[1] == 1) con(kRed + u"ERROR: Can't add server. LAN mode is activated!");
}

}  // namespace zk
