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

// Entities waiting to fire: an object that a map entity placed queues that
// entity's tile when it is destroyed, and the entity's trigger list fires at
// the start of the next world tick.
struct Ted {
    int x = 0, y = 0;

    static inline TList<Ted> list;
    // The entries firing in this tick (entries queued meanwhile wait for the next).
    static inline TList<Ted> tr_list;

    static void add(int x, int y);
    // Fires every queued entity that still stands on its tile.
    static void update();
    static void freeall();
};

}  // namespace zk
