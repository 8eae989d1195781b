// Stages of the game step and the round start whose own rules are built
// elsewhere: each does the least the round loop needs until it lands.
#include "game/game.h"
#include "game/round.h"
#include "objects/dynobject.h"
#include "world/mapreset.h"

namespace zk {

// Dynamic objects go, the world resets for the round.
void round_objects_reset() {
    Tdo::freeall();
    map_reset();
}

}  // namespace zk
