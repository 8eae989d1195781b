// The map cycle: the maps the server plays one after another, read from
// "mapcycle.cfg" in the system folder, each with optional console commands.
#pragma once

#include <vector>

#include "core/text.h"

namespace zk {

inline std::vector<String> map_cycle;
inline std::vector<String> map_cycle_cmds;
inline std::vector<String> map_cycle_noDouble;

void map_loadcycle();
String map_getcyclecommands(StringView name);
int map_incycle(StringView name);
std::vector<String> map_getcyclearray();
String map_getfromcycle();
// The map that follows `current` in the cycle (the first one when `current`
// is not in it; `current` itself when the cycle is empty).
String map_cycle_after(const String& current);
void map_updateNoDoubleArray();

}  // namespace zk
