// The ban list's upkeep; the record and the list are in console/ban.h.
#pragma once

#include "console/ban.h"
#include "game/above.h"

namespace zk {

// The game step's part on every full second (`ban_second`) and its brief
// bans (`ban_briefly`) are declared in game/above.h.

}  // namespace zk
