// Script functions that read the player records, the items players carry and
// the persistent statistics of accounts. None of them changes the game.
#pragma once

#include "lua/script_api.h"

namespace zk {

void script_player(const ScriptArgs& a, ScriptResults& out);
void script_playerweapons(const ScriptArgs& a, ScriptResults& out);
void script_playerammo(const ScriptArgs& a, ScriptResults& out);
void script_closeplayers(const ScriptArgs& a, ScriptResults& out);
void script_hascloseplayers(const ScriptArgs& a, ScriptResults& out);
void script_stats(const ScriptArgs& a, ScriptResults& out);
void script_steamstats(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
