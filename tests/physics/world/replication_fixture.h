// Two joined players in a hosted physics world, with the handlers of the
// physics messages run on a body from a connection, and the switch to the
// client's side of the same process.
#pragma once

#include <string>
#include <vector>

#include "game/round.h"
#include "net/net.h"
#include "physics/world/physics_sync.h"
#include "things_fixture.h"

namespace zk::test {

class Replication : public PhysicsThings {
protected:
    void SetUp() override {
        PhysicsThings::SetUp();
        a = player(1, true);
        b = player(2, true);
        a->x = 80;
        a->y = 80;
        b->x = 300;
        b->y = 300;
        settle();
    }
    void TearDown() override {
        udp_p.reset();
        udp_con.reset();
        e_server_ip = 0;
        e_server_port = 0;
        PhysicsThings::TearDown();
    }

    // One sync, and what it sent forgotten: the world is last-sent.
    void settle() {
        physics_sync();
        sent(a);
        sent(b);
    }
    // The result of the handler of `id` on `body` (without its id byte) from
    // the connection.
    static int handle(int id, const Bytes& body, const std::shared_ptr<Tudp_con>& from) {
        udp_con = from;
        udp_p = Tudp_p::Create();
        udp_p->d = body;
        return game_net_routes[static_cast<size_t>(id)]();
    }
    // A message as written: its id, then its body.
    static int handle(const Bytes& message, const std::shared_ptr<Tudp_con>& from) {
        return handle(message.at(0), Bytes(message.begin() + 1, message.end()), from);
    }
    // This process becomes a client of the server behind `server`, with a
    // world of its own.
    static void be_client(const std::shared_ptr<Tudp_con>& server, bool fresh_world) {
        e_server = 0;
        e_server_ip = server->ip;
        e_server_port = server->port;
        if (!fresh_world) return;
        physics_forget_all();
        SmartPhysics::Initialize();
    }
    static PhysicsPlatform* deck(float x, float y, int side = 40) {
        return PhysicsPlatform::SetServer(static_cast<int>(x), static_cast<int>(y), 0,
                                          PhysicsShape::Rectangle(side, side));
    }

    std::shared_ptr<Tpl> a, b;
};

}  // namespace zk::test
