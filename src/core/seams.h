// What the start-up sequence and the frame loop call in the other
// subsystems. Each name is defined in its subsystem's folder.
#pragma once

#include <cstdint>

#include "core/commandline.h"
#include "core/language.h"
#include "core/text.h"
#include "lua/lua_http.h"
#include "net/bans.h"
#include "net/floodguard.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"
#include "net/smartsocket.h"
#include "net/voice.h"
#include "world/mapcycle.h"
#include "world/world.h"

namespace zk {

// Network (net/).
inline String e_server_pw;

// Scripts (lua/): what is still to be built. The script host itself is in
// lua/lua_host.h and lua/hooks.h.
void bot_loadnames();
void bot_tables_setup();

// What the console words call in the network (net/).
// The server a running client moves to after `connect`.
inline String e_server_connect_address, e_server_connect_pw;

// What the console words call in the scripts and bots (lua/).
int bot_add(int team, const String& name);
void bot_killall();
void bot_remove(int team);
// 1 stops every call into the bot script (after a script error).
inline int bot_freeze = 0;
// Team asked for by queued bots.
inline int bot_join_team = 0;

}  // namespace zk
