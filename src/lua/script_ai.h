// The bot command script functions `ai_*`: thin commands that check the id
// names a bot and then go through the same game operation a human's input
// takes, or one of the bot behaviours. `ai_buy` and `ai_use` act on any
// player.
#pragma once

#include "lua/script_api.h"

namespace zk {

void script_ai_say(const ScriptArgs& a, ScriptResults& out);
void script_ai_sayteam(const ScriptArgs& a, ScriptResults& out);
void script_ai_radio(const ScriptArgs& a, ScriptResults& out);
void script_ai_goto(const ScriptArgs& a, ScriptResults& out);
void script_ai_move(const ScriptArgs& a, ScriptResults& out);
void script_ai_respawn(const ScriptArgs& a, ScriptResults& out);
void script_ai_findtarget(const ScriptArgs& a, ScriptResults& out);
void script_ai_freeline(const ScriptArgs& a, ScriptResults& out);
void script_ai_aim(const ScriptArgs& a, ScriptResults& out);
void script_ai_iattack(const ScriptArgs& a, ScriptResults& out);
void script_ai_attack(const ScriptArgs& a, ScriptResults& out);
void script_ai_buy(const ScriptArgs& a, ScriptResults& out);
void script_ai_use(const ScriptArgs& a, ScriptResults& out);
void script_ai_rotate(const ScriptArgs& a, ScriptResults& out);
void script_ai_selectweapon(const ScriptArgs& a, ScriptResults& out);
void script_ai_reload(const ScriptArgs& a, ScriptResults& out);
void script_ai_drop(const ScriptArgs& a, ScriptResults& out);
void script_ai_spray(const ScriptArgs& a, ScriptResults& out);
void script_ai_build(const ScriptArgs& a, ScriptResults& out);
void script_ai_debug(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
