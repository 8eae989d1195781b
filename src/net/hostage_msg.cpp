// Message 29 on a client: a hostage stepped, was rescued, hurt or killed.
#include "core/state.h"
#include "net/handler_checks.h"
#include "net/handlers.h"
#include "objects/hostage.h"

namespace zk {

int n029_hostage() {
    if (e_server == 1) return kNetWrongSide;
    if (int r = client_check(6); r != kNetOk) return r;
    const int id = udp_p->rbyte();
    const int subtype = udp_p->rbyte();
    const int a = udp_p->rshort();
    const int b = udp_p->rshort();
    Thostage::apply_message(id, subtype, a, b);
    return kNetOk;
}

}  // namespace zk
