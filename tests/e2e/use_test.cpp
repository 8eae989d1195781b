// The player actions besides firing through the real binary: a terrorist
// sprays, switches his flashlight, presses a use trigger, sets a mine, shoots
// a portal, detonates and strikes with the knife; a CT sees every answer and
// the scripts' hooks report each action.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;
using zk::testkit::Writer;

namespace {

const char* kUseHooks = R"lua(
function onspawn(id) return '88,77' end
function onuse(id, k, v, x, y) print('USE '..id..' '..k..' '..v..' '..x..' '..y) end
function onbutton(id, x, y) print('BUTTON '..id..' '..x..' '..y) end
function onspray(id) print('SPRAY '..id) end
function onlight(id, s) print('LIGHT '..id..' '..s) end
function onbuild(id, t, x, y, m, o) print('BUILD '..id..' '..t..' '..x..' '..y) end
addhook('spawn', 'onspawn')
addhook('use', 'onuse')
addhook('usebutton', 'onbutton')
addhook('spray', 'onspray')
addhook('flashlight', 'onlight')
addhook('build', 'onbuild')
)lua";

int use_enter(JoinClient& c, const WorkFolder& dir, const std::string& name, uint8_t team) {
    auto joined = c.enter(dir.file("maps/fx_use.map"), name, team);
    EXPECT_EQ(joined.code, 0);
    return joined.id;
}

TEST(UseOnTheWire, EveryActionIsAnsweredAndHooked) {
    WorkFolder dir(true);
    dir.copy_fixture_map("fx_use");
    dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\nmp_postspawn 0\r\n");
    dir.write("sys/lua/autorun/hooks.lua", kUseHooks);
    ServerProcess p;
    const auto port = p.host(dir.path(), "fx_use");
    ASSERT_NE(port, 0);
    JoinClient t(port), ct(port);
    const auto id = static_cast<uint8_t>(use_enter(t, dir, "T", 1));
    use_enter(ct, dir, "CT", 2);
    ASSERT_TRUE(ct.await({22, 4, 2}, 8000, true));
    t.drain(100);
    const std::string sid = std::to_string(id);

    // Every answer reaches the actor too; the CT is kept listening.
    auto answered = [&](const Bytes& prefix) {
        ct.drain(50);
        return t.await(prefix, 3000, true).has_value();
    };

    // A spray far from him lands on his tile's corner, its colour clamped.
    t.send({28, 0, 0x2C, 1, 0x2C, 1, 9});  // (300, 300)
    EXPECT_TRUE(answered({28, id, 0, 32, 0, 32, 0, 7}));
    EXPECT_TRUE(p.wait_for("SPRAY " + sid));

    t.send({57, 1});
    EXPECT_TRUE(answered({57, id, 1}));
    EXPECT_TRUE(p.wait_for("LIGHT " + sid + " 1"));

    // The use trigger on the next tile fires; kind 0 only runs the hook.
    t.send(Writer().u8(26).u8(100).i32(0).u16(2).u16(1));
    EXPECT_TRUE(p.wait_for("BUTTON " + sid + " 2 1"));
    EXPECT_TRUE(p.wait_for("USE " + sid + " 100 0 2 1"));
    t.send(Writer().u8(26).u8(0).i32(0).u16(0).u16(0));
    EXPECT_TRUE(p.wait_for("USE " + sid + " 0 0 0 0"));

    // A knife strike reaches the others.
    t.send({9, 50, 0});
    t.send({7, 1});
    EXPECT_TRUE(ct.await({7, id}, 3000, true));

    // A mine next to him; none on the spawn point he stands on.
    t.send(Writer().u8(34).u8(20).u16(1).u16(1).u8(0).u16(1000));
    EXPECT_TRUE(answered({34, id, 1, 255, 1, 0, 1, 0}));
    t.send(Writer().u8(34).u8(20).u16(1).u16(0).u8(0).u16(1000));
    EXPECT_TRUE(answered({34, id, 1, 20, 1, 0, 0, 0}));
    EXPECT_TRUE(p.wait_for("BUILD " + sid + " 20 1 0"));

    // An orange portal on tile (6, 3).
    t.send(Writer().u8(50).u8(1).i32(208).i32(112));
    ct.drain(50);
    auto portal = t.await({49, 2, 0, 22}, 3000, true);
    ASSERT_TRUE(portal);
    const Bytes shot = Writer().u8(50).u8(id).u8(1).i32(208).i32(112);
    const Bytes& body = portal->bytes();
    EXPECT_NE(std::search(body.begin(), body.end(), shot.begin(), shot.end()), body.end());

    // A detonation without satchels is only announced.
    t.send({56, 89});
    EXPECT_TRUE(answered({56, id, 89}));

    EXPECT_TRUE(p.running());
}

}  // namespace
