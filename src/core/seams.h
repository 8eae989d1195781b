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
#include "net/net.h"
#include "net/server_start.h"
#include "net/smartsocket.h"
#include "net/voice.h"
#include "world/mapcycle.h"
#include "world/world.h"

namespace zk {

// Network (net/).
void korb_ini();
void korb_server();
inline String e_server_pw;

// Scripts (lua/): what is still to be built. The script host itself is in
// lua/lua_host.h and lua/hooks.h.
void lua_bind_UpdateAll();
void bot_loadnames();
void bot_tables_setup();

// What the console words call in the network (net/).
// The stored account login: loads it into set_korbu and set_korbp; stores the
// name and the password field of the client's options.
void korb_password_load();
void korb_password_save();
// The stored account login changed: korb_uid and korb_user_mode 0,
// korb_user_update 1, korb_uname empty.
void korb_login_reset();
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
