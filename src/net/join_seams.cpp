// What the join needs of parts not built yet: the file offer and transfer,
// spray transfer and the physics block. Whoever builds the
// real one deletes its stub here.
#include "net/join.h"
#include "net/udp/udp.h"

namespace zk {

void transfer_server_sendfiles(int) {}
void transfer_get_server(int) {}
void transfer_get_client(int) {}
int transfer_filelist_httpCount() { return 0; }
int Ttrans_hastransfer(int) { return 0; }
int lua_filetransfer_CacheCount() { return 0; }
void lua_filetransfer_NotifyHooksPreExisting(int, const String&) {}
void Ttrans_spray_add(int, int) {}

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
