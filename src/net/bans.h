// The ban list's upkeep; the record and the list are in console/ban.h.
#pragma once

#include "console/ban.h"

namespace zk {

// The game step's part, on every full second: the temporary bans on every
// third, the file's change test on every fifth.
void ban_second(int second_counter);

}  // namespace zk
