// Online network commands. Each handler receives its arguments as the command
// table read them; the requests leave in packets of their own.
#include "console/commands.h"

#include "console/cmd_rules.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/helpers.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/udp/udp.h"

namespace zk {

void cmd_korbinfo() {
    con(u"----- K.O.R.B. Info -----");
    con(u"Masterserver Connection Data: " + replace_all(korb_host, u"|", u" | "));
    con(u"Masterserver Address: " + ip_to_dotted(korb_ip) + u":" + str(int32_t(korb_port)));
    con(u"News Timestamp: " + korb_newsstamp);
    if (korb_needupdate != 0) con(u"Need Update: Yes, need update to " + korb_needupdateto);
    else con(u"Need Update: No, version is up to date!");
    con(u"Server Entry State: " + str(int32_t(korb_server_mode)) + u" (refresh in " +
        str(int32_t(korb_server_update)) + u" s)");
    con(u"User Login State: " + str(int32_t(korb_user_mode)) + u" (refresh in " + str(int32_t(korb_user_update)) +
        u" s)");
    con(u"User Data: " + korb_uname + u", #" + str(int32_t(korb_uid)));
}

void cmd_korbping() {
    if (auto p = korb_packet()) {
        p->wbyte(10);
        p->wint(static_cast<int32_t>(static_cast<uint32_t>(platform_clock().millisecs()) -
                                     static_cast<uint32_t>(millisecs_start)));
    }
    con(u"\u00A9000125000K.O.R.B.: Sending ping-message...");
}

void cmd_korbcheckip(const String& address) { korb_checkip(address); }
void cmd_korbgetname(const String& id) { korb_getname(id); }

void cmd_korbaddserver() {
    if (!hosting()) {
        con(kRed + u"ERROR: Can't add server. Start your server first!");
        return;
    }
    con(u"forced korb_addserver...");
    korb_server_update = 0;
    if (udp) korb_server(1);
    if (set_sv_lan[1] == 1) con(kRed + u"ERROR: Can't add server. LAN mode is activated!");
}

}  // namespace zk
