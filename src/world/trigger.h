// Entity events: the action executor that performs an entity's reaction to
// an event on its tile, the trigger chains, and the record of the last event
// of each tile that joining clients replay.
#pragma once

#include <memory>

#include "core/list.h"

namespace zk {

struct Tee {
    int x = 0, y = 0;
    int event = 0;

    static inline TList<Tee> list;

    static void run(int x, int y, int event, int replay, int broadcast, int hook, int player);
    static void triggerstart();
    static void freeall();
};

}  // namespace zk
