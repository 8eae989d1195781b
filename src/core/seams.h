// What the start-up sequence and the frame loop call in the other
// subsystems. Each name is defined in its subsystem's folder.
#pragma once

#include <cstdint>

#include "core/text.h"

namespace zk {

// Network (net/).
bool udp_is_open();
inline int64_t udp_down = 0, udp_up = 0;
void game_net(int flag);
void Tudp_ignore_update(int n);
void TSimpleProt_UpdateSec();
void TVoiceChatSendPacket_UpdateAll();
void TSmartSocket_UpdateAll();
void korb_ini();
void korb_server();
void game_start_server();
void game_join(int mode);
void game_net_serverdata(const String& address);
void game_leave(int player, int reason, int flag, const String& text);
inline String e_server_pw;

// Scripts (lua/).
void lua_reset();
void lua_time_hooks(int t100, int sec, int minute, int always, float frame_seconds);
void lua_http_UpdateAll();
void lua_bind_UpdateAll();
void lua_shutdown_hook();
void lua_close();
void bot_loadnames();
void bot_tables_setup();
void hooks_setup();
void keynames_setup();

// World (world/).
String map_getfromcycle();
void world_tables_setup();

// Console (console/): the option registry.
void options_setup();

// Command line and language table (core/).
void commandline();
void commandline_postload();
void commandline_postload_action();
inline int cmdl_prompt = 0;
inline String cmdl_join, cmdl_pw;
void language_load(const String& name);
// Loads the enabled mods at start-up.
void mods_reload_at_startup();

}  // namespace zk
