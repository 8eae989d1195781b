// Script functions that read the loaded map, its tiles and its entities, and
// the one entity field scripts may write (the AI state).
#pragma once

#include "lua/script_api.h"

namespace zk {

void script_map(const ScriptArgs& a, ScriptResults& out);
void script_tile(const ScriptArgs& a, ScriptResults& out);
void script_tileproperty(const ScriptArgs& a, ScriptResults& out);
void script_entity(const ScriptArgs& a, ScriptResults& out);
void script_entitylist(const ScriptArgs& a, ScriptResults& out);
void script_randomentity(const ScriptArgs& a, ScriptResults& out);
void script_setentityaistate(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
