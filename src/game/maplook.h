// What every player sees change at once: effects at a place, run-time tile
// changes, the background and the team scores. Consoles, scripts and the
// network call the same functions; on the server each also tells every
// joined player.
#pragma once

#include <array>

#include "console/above.h"
#include "core/text.h"

namespace zk {


// The client's rebuy lists: what was bought since the last rollover, and the
// list the rebuy key buys again.
inline std::array<int, 10> hud_rebuy_now{}, hud_rebuy_last{};
// 1 once the rebuy word asked for the last list to be bought again.
inline int hud_rebuystate = 0;
// 1 once automatic buying has the primary (secondary) weapon slot filled:
// further automatic purchases for that slot are not asked for.
inline int hud_autobuy_primary = 0, hud_autobuy_secondary = 0;
// 1 from a request of the autobuy list until the server's answer to it: the
// next line waits, so that a fallback line is judged with what the answer
// gave.
inline int hud_autobuy_waiting = 0;

}  // namespace zk
