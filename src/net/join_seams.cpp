// What the join needs of parts not built yet: the physics block. Whoever
// builds the real one deletes its stub here.
#include "net/join.h"
#include "net/udp/udp.h"

namespace zk {

// An empty physics world: no platforms, objects or controllers.
void physics_join_send() {
    auto p = udp_con->Createpacket(1, 0);
    p->wbyte(0);
    p->wbyte(0);
    p->wbyte(0);
}

// Reads the block of an empty world: three counts, whatever they say.
void physics_join_receive() {
    if (!udp_p) return;
    udp_p->rbyte();
    udp_p->rbyte();
    udp_p->rbyte();
}

}  // namespace zk
