// Runs one join message (252) from a connection as the dispatcher would, for
// the tests of the join's steps.
#pragma once

#include <memory>

#include "net/join.h"
#include "net/net.h"
#include "net/udp/udp.h"
#include "testkit/join_client.h"

namespace zk {

inline int run_join_step(const std::shared_ptr<Tudp_con>& con, const testkit::Bytes& message) {
    udp_con = con;
    udp_p = Tudp_p::Create();
    udp_p->d = message;
    udp_p->readpos = 1;
    const int result = n252_join();
    udp_con = nullptr;
    udp_p = nullptr;
    return result;
}

}  // namespace zk
