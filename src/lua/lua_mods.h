// The script-state services the mods' start scripts use.
#pragma once

#include "core/mods.h"
#include "net/above.h"

namespace zk {

// The host over the server's script state, `lua_mod_host` (net/above.h):
// every call does nothing (or fails) while no state exists.

}  // namespace zk
