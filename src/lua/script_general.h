// General script functions (printing, console commands, checksums, folders,
// the clock, the platform) and the bodies of the hook and timer functions.
#pragma once

#include <vector>

#include "core/text.h"
#include "game/above.h"
#include "game/session.h"
#include "lua/script_api.h"

namespace zk {

// The held-back script lines (`lua_postparse`, `lua_parsebuffer`) are in
// game/session.h, the run of them (`lua_runpostparse`) in game/above.h.

void script_print(const ScriptArgs& a, ScriptResults& out);
// Server texts to every player, or to one.
void script_msg(const ScriptArgs& a, ScriptResults& out);
void script_msg2(const ScriptArgs& a, ScriptResults& out);
void script_print_prepare(lua_State* L, ScriptArgs& a);
void script_parse(const ScriptArgs& a, ScriptResults& out);
void script_vars_prepare(lua_State* L, ScriptArgs& a);
void script_funcs_prepare(lua_State* L, ScriptArgs& a);
void script_print_lines(const ScriptArgs& a, ScriptResults& out);
void script_addhook(const ScriptArgs& a, ScriptResults& out);
void script_freehook(const ScriptArgs& a, ScriptResults& out);
void script_sethookstate(const ScriptArgs& a, ScriptResults& out);
void script_checksumstring(const ScriptArgs& a, ScriptResults& out);
void script_fow_in(const ScriptArgs& a, ScriptResults& out);
void script_checksumfile(const ScriptArgs& a, ScriptResults& out);
void script_timer(const ScriptArgs& a, ScriptResults& out);
void script_freetimer(const ScriptArgs& a, ScriptResults& out);
void script_io_enumdir(const ScriptArgs& a, ScriptResults& out);
void script_io_isdir(const ScriptArgs& a, ScriptResults& out);
void script_os_millisecs(const ScriptArgs& a, ScriptResults& out);
void script_os_info(const ScriptArgs& a, ScriptResults& out);
// The gate alone: true when the physics setting (slot 0) is on; otherwise
// the error line, the answer false, and false.
bool script_physics_open(ScriptResults& out);
// physics(id, value): lists of live physics ids for id 0, else a value of
// the thing with that id.
void script_physics(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
