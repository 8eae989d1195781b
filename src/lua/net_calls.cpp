// The script host's answers to the network's calls (net/above.h) that are
// not declared beside their definitions.
#include "console/settings.h"
#include "lua/bind.h"
#include "lua/bots.h"
#include "lua/filetransfer.h"
#include "net/above.h"

namespace zk {

void bots_join_at_start() {
    bot_join = set_bot_count;
    bot_join_team = set_bot_jointeam;
    bot_join_timer = 150;
    bot_freeze = 0;
}

void lua_bind_receive(int player, int code, int state) { lua_bind::ServerReceiveHook(player, code, state); }

void lua_bind_clear() { lua_bind::list.clear(); }

void lua_bind_add(int code) { lua_bind::AddBindNumber(code); }

void lua_filetransfer_free(int player) { lua_filetransfer::free(player); }

void lua_filetransfer_freeall() { lua_filetransfer::freeall(); }

void lua_filetransfer_cacheclear() { lua_filetransfer::CacheClear(); }

}  // namespace zk
