// Calls into the bot script: `ai_onspawn`, `ai_hear_chat`, `ai_hear_radio`.
#pragma once

#include "lua/bots.h"
#include "lua/lua_call.h"

namespace zk {

// Whether the script state defines a function of that name.
bool bot_script_function_exists(const char* name);
// Prints the error lines of a failed bot call and freezes the bots.
void bot_script_failed(const char* function);

// Calls a bot-script function, protected, unless the bots are frozen or the
// state has no such function (no bot script runs). An error prints its
// traceback and "LUA ERROR (<function>)" and freezes the bots until
// `bot_freeze 0`, so one broken script cannot flood the console.
template <class... A>
void bot_script_call(const char* function, const A&... args) {
    if (bot_freeze == 1 || !bot_script_function_exists(function)) return;
    LuaCall c(latin1(function));
    c.call();
    lua_push_args(c, args...);
    if (c.run() != 0) bot_script_failed(function);
}

}  // namespace zk
