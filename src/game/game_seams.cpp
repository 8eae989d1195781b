// The least the game rules must offer the rest of the program until their
// own code lands. Whoever builds a real function deletes its stub here.
#include "core/frameclock.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "game/send.h"
#include "net/server_start.h"
#include "objects/dynobject.h"
#include "objects/projectile.h"

namespace zk {

void player_objects_remove(int player) {
    Tdo::killfromplayer(player, 1, 1);
    Tpro::killallofplayer(player);
}
void bot_spawn(Tpl&) {}

// The teleport as the position messages will have it: the new place, the
// tile logic and message 15.
void game_setpos(int id, int x, int y, int mode) {
    auto p = Tpl::get(id);
    if (!p) return;
    p->mmtrail.clear();
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->tilepos(mode);
    p->net_moved = 0;
    p->ai_path_nx = p->ai_path_ny = -100;
    if (e_server != 1) return;
    if (p->net_trace) p->net_trace->reset(0);
    send_joined([&](Tudp_p& m) {
        m.wbyte(15);
        m.wbyte(static_cast<uint8_t>(id));
        m.wshort(static_cast<uint16_t>(x));
        m.wshort(static_cast<uint16_t>(y));
    });
}

}  // namespace zk
