// What the process command line set: server values that win over the
// configuration scripts, the start-up action and the client's display values.
// The program body (app/commandline.h) reads the arguments into them.
#pragma once

#include "core/text.h"

namespace zk {

// Server values given on the command line, as text.
inline String cmdl_map, cmdl_name, cmdl_pw, cmdl_max, cmdl_port, cmdl_rcon, cmdl_lua;
// Address of a server to join ("host" or "host:port").
inline String cmdl_join;
inline int cmdl_prompt = 0;    // 1: the first-map step loads no map
inline int cmdl_offline = 0;   // 1: no version and news exchange with the master server
inline int cmdl_realport = 1;  // 0 after -realport
inline int cmdl_rconlua = 0;   // 1: the console word `lua` is accepted from remote control
inline int cmdl_testupdate = 0, cmdl_simulateupdate = 0;
inline int cmdl_nocache = 0;
inline int cmdl_graphics = 0;     // 1: the command line chose the renderer
inline int cmdl_fullscreen = -1;  // -1 not given, 0 windowed, 1 full screen
inline int cmdl_hidemouse = 1;
inline int cmdl_intro = 1;
inline int cmdl_update = 0;
// Scans done so far: the working folder of -path is changed in the first only.
inline int cmdl_scans = 0;

// Client display and sound values the command line sets.
inline int set_win = 1;
inline int set_bit = 24;
inline int set_dx = 0;
inline String set_graphics = u"gl";
inline int set_cw = 640, set_ch = 480;
inline int set_csize = 0;
inline int set_openal = 1;
inline int set_nosfx = 0;
inline int set_inbb = 0;

// Whether the command line gives a usable value for the setting (the same
// tests the start-up applies); the configuration scripts then leave that
// setting alone. An unusable value changes nothing.
bool commandline_sets_maxplayers();
bool commandline_sets_port();
bool commandline_sets_rcon();

}  // namespace zk
