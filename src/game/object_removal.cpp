// Removing objects in bulk: a player's own when he leaves or changes team,
// and every dynamic object when a round resets the world.
#include "game/game.h"
#include "game/round.h"
#include "objects/dynobject.h"
#include "objects/projectile.h"
#include "world/mapreset.h"

namespace zk {

void player_objects_remove(int player) {
    Tdo::killfromplayer(player, 1, 1);
    Tpro::killallofplayer(player);
}

void round_objects_reset() {
    Tdo::freeall();
    map_reset();
}

}  // namespace zk
