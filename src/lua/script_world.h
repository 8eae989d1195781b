// Script functions that query the world: paths over the tile grid, free
// lines and rectangles, entity zones.
#pragma once

#include "lua/script_api.h"

namespace zk {

void script_findpath(const ScriptArgs& a, ScriptResults& out);
void script_freeline(const ScriptArgs& a, ScriptResults& out);
void script_freerect(const ScriptArgs& a, ScriptResults& out);
void script_inentityzone(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
