// What the start-up sequence and the frame loop call in the other
// subsystems. Each name is defined in its subsystem's folder.
#pragma once

#include <cstdint>

#include "core/commandline.h"
#include "core/language.h"
#include "core/text.h"
#include "lua/bots.h"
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

// Scripts (lua/): the script host is in lua/lua_host.h and lua/hooks.h, the
// bots in lua/bots.h.

// What the console words call in the network (net/).
// The server a running client moves to after `connect`.
inline String e_server_connect_address, e_server_connect_pw;

}  // namespace zk
