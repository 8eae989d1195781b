// The script-state services the mods' start scripts use.
#pragma once

#include "core/mods.h"

namespace zk {

// The host over the server's script state; every call does nothing (or
// fails) while no state exists.
ModScriptHost* lua_mod_host();

}  // namespace zk
