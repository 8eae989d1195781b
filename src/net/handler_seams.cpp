// Game functions the message handlers call whose own rules are built
// elsewhere: each does the least the handlers need until it lands. Whoever
// builds one deletes it here.
#include "game/player.h"
#include "game/round.h"
#include "net/udp/udp.h"

namespace zk {

// The client's round start reads the whole message, so that the datagram's
// next messages are read where they begin, and places every player where
// the server says.
void game_startround(Tudp_p& m) {
    m.rbyte();  // how the last round ended
    const int count = m.rbyte();
    for (int i = 0; i < count; ++i) {
        auto p = Tpl::get(m.rbyte());
        const float x = m.rshort(), y = m.rshort(), rot = m.rfloat();
        m.rbytes(3);  // held weapon, armour, special byte
        if (!p) continue;
        p->x = x;
        p->y = y;
        p->rot = rot;
    }
    m.rshort();  // money
    m.rbytes(m.rbyte());
}

}  // namespace zk
