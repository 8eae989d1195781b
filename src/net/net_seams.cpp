// The least the network must offer the start-up sequence and the frame loop
// until its own code lands. Whoever builds a real function deletes its stub
// here (and its declaration in core/seams.h, including the real header there).
#include "core/seams.h"

namespace zk {

bool udp_is_open() { return false; }
void game_net(int) {}
void Tudp_ignore_update(int) {}
void TSimpleProt_UpdateSec() {}
void TVoiceChatSendPacket_UpdateAll() {}
void TSmartSocket_UpdateAll() {}
void korb_ini() {}
void korb_server() {}
void game_start_server() {}
void game_join(int) {}
void game_net_serverdata(const String&) {}
void game_leave(int, int, int, const String&) {}
void ban_unban(const String&) {}
void ban_unbanall() {}
void korb_login_reset() {}

}  // namespace zk
