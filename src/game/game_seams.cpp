// The least the game rules must offer the rest of the program until their
// own code lands. Whoever builds a real function deletes its stub here.
#include "game/game.h"
#include "game/player.h"
#include "net/server_start.h"
#include "objects/dynobject.h"
#include "objects/projectile.h"

namespace zk {

void player_objects_remove(int player) {
    Tdo::killfromplayer(player, 1, 1);
    Tpro::killallofplayer(player);
}

}  // namespace zk
