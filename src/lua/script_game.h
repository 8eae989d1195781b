// The script function "game": round state and settings by name.
#pragma once

#include "lua/script_api.h"

namespace zk {

void script_game(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
