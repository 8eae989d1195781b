// Projectiles through the real binary: an autorun script launches them from a
// timer and its hooks print what they are told; a joined player receives
// their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/join_client.h"
#include "testkit/server_process.h"

using zk::testkit::Bytes;
using zk::testkit::JoinClient;
using zk::testkit::ServerProcess;
using zk::testkit::WorkFolder;

namespace {

// The map is open floor with a closed wall box from x 1280 on at rows 10..14.
const char* kScript = R"lua(
local start = 0
function onpro(o, t, x, y, id)
  print('PRO ' .. o .. ' ' .. t .. ' ' .. x .. ' ' .. y .. ' ' .. id .. ' ' .. (os.millisecs() - start))
end
function onimpact(o, t, x, y, mode, id)
  print('IMPACT ' .. o .. ' ' .. t .. ' ' .. x .. ' ' .. y .. ' ' .. mode .. ' ' .. id)
end
addhook('projectile', 'onpro')
addhook('projectile_impact', 'onimpact')
function launch()
  start = os.millisecs()
  parse('spawnprojectile 7 48 320 320 200 90')
  parse('spawnprojectile 8 48 1180 330 200 90')
  parse('spawnprojectile 1 76 320 320 0 0')
  parse('spawnprojectile 2 76 320 320 0 0')
  parse('spawnprojectile 3 51 600 600 50 180')
  parse('spawnprojectile 4 89 900 900 0 0')
end
function done() print('PROJECTILES DONE') end
timer(100, 'launch')
timer(10600, 'done')
)lua";

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

TEST(Projectiles, HooksSeeImpactsLandingsAndDetonationsInTheRealServer) {
    WorkFolder dir;
    dir.copy_fixture_map("fx_scriptcheck");
    dir.write("sys/server.cfg", "mp_timelimit 0\r\n");
    dir.write("sys/lua/autorun/projectiles.lua", kScript);

    ServerProcess p;
    p.start(dir.path(), {"-offline", "-map", "fx_scriptcheck", "-port", std::to_string(zk::testkit::free_udp_port())});
    ASSERT_TRUE(p.wait_for("PROJECTILES DONE", std::chrono::seconds(30)));

    std::vector<std::vector<std::string>> hooks;
    for (const auto& line : p.lines())
        if (line.rfind("PRO ", 0) == 0 || line.rfind("IMPACT ", 0) == 0) hooks.push_back(words(line));
    auto find = [&](const std::string& kind, const std::string& owner, const std::string& typ) {
        std::vector<std::vector<std::string>> out;
        for (const auto& h : hooks)
            if (h[0] == kind && h[1] == owner && h[2] == typ) out.push_back(h);
        return out;
    };

    // A rocket over open floor uses its distance up, then explodes there.
    auto open_impacts = find("IMPACT", "7", "48");
    auto open_blasts = find("PRO", "7", "48");
    ASSERT_EQ(open_impacts.size(), 1u);
    ASSERT_EQ(open_blasts.size(), 1u);
    EXPECT_EQ(open_impacts[0][5], "100");
    EXPECT_NEAR(std::stoi(open_blasts[0][3]), 520, 2);
    EXPECT_EQ(open_blasts[0][4], "320");
    EXPECT_LT(std::find(hooks.begin(), hooks.end(), open_impacts[0]),
              std::find(hooks.begin(), hooks.end(), open_blasts[0]));
    // One towards the wall box meets it 100 units on.
    auto wall_impacts = find("IMPACT", "8", "48");
    ASSERT_EQ(wall_impacts.size(), 1u);
    EXPECT_EQ(wall_impacts[0][3], "1280");
    EXPECT_EQ(wall_impacts[0][5], "0");
    // Air strikes laid with no distance explode at the next full second.
    for (const char* owner : {"1", "2"}) {
        auto strikes = find("PRO", owner, "76");
        ASSERT_EQ(strikes.size(), 1u) << owner;
        EXPECT_EQ(std::vector<std::string>(strikes[0].begin() + 3, strikes[0].begin() + 6),
                  (std::vector<std::string>{"320", "320", "1"}));
        EXPECT_LT(std::stoi(strikes[0][6]), 2000);
    }
    // The HE goes off once, when its fuse has burnt.
    auto he = find("PRO", "3", "51");
    ASSERT_EQ(he.size(), 1u);
    EXPECT_GE(std::stoi(he[0][6]), 1800);
    EXPECT_LT(std::stoi(he[0][6]), 5000);
    // The satchel waits for its owner.
    EXPECT_TRUE(find("PRO", "4", "89").empty());
}

// Where `message` starts in one of the bodies, as (body, offset); the bytes
// marked -1 may hold anything.
std::optional<std::pair<size_t, size_t>> find_message(const std::vector<Bytes>& bodies, const std::vector<int>& message) {
    for (size_t b = 0; b < bodies.size(); ++b)
        for (size_t at = 0; at + message.size() <= bodies[b].size(); ++at)
            if (std::equal(message.begin(), message.end(), bodies[b].begin() + static_cast<std::ptrdiff_t>(at),
                           [](int want, uint8_t got) { return want < 0 || want == got; }))
                return std::make_pair(b, at);
    return std::nullopt;
}

TEST(Projectiles, AJoinedPlayerReceivesTheirMessages) {
    WorkFolder dir;
    dir.copy_fixture_map("fx_scriptcheck");
    dir.write("sys/server.cfg", "mp_timelimit 0\r\nsv_maxplayers 8\r\nsv_rcon pw\r\n");
    ServerProcess p;
    const auto port = p.host(dir.path(), "fx_scriptcheck");
    ASSERT_NE(port, 0);
    JoinClient c(port);
    ASSERT_EQ(c.join(dir.file("maps/fx_scriptcheck.map")).code, 0);

    // Each owner has projectile 1, so every message is known in advance.
    for (const char* command : {
             "spawnprojectile 1 53 320 320 0 -90",     // smoke lying at once, turned to 270
             "spawnprojectile 2 53 320 320 70000 725",  // distance cut to 50000, direction 5
             "spawnprojectile 3 53 320 320 0 360",      // a full turn travels as 0
             "spawnprojectile 4 54 320 640 50 0",       // a flare landing 50 units up
             "spawnprojectile 5 53 640 640 50 0",       // a smoke grenade landing 50 units up
             "spawnprojectile 6 48 320 960 200 90",     // a rocket spending its distance
             "spawnprojectile 7 76 960 320 0 0",        // an air strike marker
         })
        c.rcon("pw", command);
    c.rcon("pw", "freeprojectile 1 2");

    struct Expect {
        const char* what;
        std::vector<int> bytes;
    };
    const Expect expected[] = {
        {"58 smoke at -90", {0x3A, 1, 0x35, 1, 0x40, 0x81, 0x40, 0x81, 0x00, 0x00, 0x00, 0xC0}},
        {"58 distance 70000 at 725", {0x3A, 2, 0x35, 1, 0x40, 0x81, 0x40, 0x81, 0x50, 0xC3, 0x8E, 0x03}},
        {"58 at 360", {0x3A, 3, 0x35, 1, 0x40, 0x81, 0x40, 0x81, 0x00, 0x00, 0x00, 0x00}},
        {"55 freed", {0x37, 1, 2}},
        {"52 flare", {0x34, 4, 0x36, 1, 0, 0x40, 0x01, -1, 0x02, 60, 0, 0, 0}},
        {"63 smoke at rest", {0x3F, 1, 5, 0x80, 0x82, -1, 0x82}},
        {"41 rocket", {0x29, 1, 6}},
        {"41 air strike", {0x29, 1, 7}},
    };
    // Everything arrives within a few seconds: flights of 50 and 200 units
    // and the marker's second.
    std::vector<Bytes> bodies;
    auto all_found = [&] {
        return std::all_of(std::begin(expected), std::end(expected),
                           [&](const Expect& e) { return find_message(bodies, e.bytes).has_value(); });
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!all_found() && std::chrono::steady_clock::now() < until)
        if (auto b = c.next(50)) bodies.push_back(*b);
    for (const auto& e : expected) {
        auto at = find_message(bodies, e.bytes);
        ASSERT_TRUE(at) << e.what;
        // Where the flare and the smoke came to rest: 50 units up, within a step.
        if (e.bytes[0] == 0x34) {
            const Bytes& b = bodies[at->first];
            EXPECT_NEAR(b[at->second + 7] | (b[at->second + 8] << 8), 590, 2);
        }
        if (e.bytes[0] == 0x3F) {
            const Bytes& b = bodies[at->first];
            EXPECT_NEAR((b[at->second + 5] | (b[at->second + 6] << 8)) - 32768, 590, 2);
        }
    }
    // The flare landed once, without a resting-position message.
    EXPECT_FALSE(find_message(bodies, {0x3F, 1, 4}));

    // A later joiner finds the flare and the smoke lying where they came to rest.
    JoinClient late(port);
    zk::testkit::JoinFields f;
    f.name = "Late";
    auto joined = late.join(dir.file("maps/fx_scriptcheck.map"), f);
    ASSERT_EQ(joined.code, 0);
    std::vector<std::vector<int>> lying;
    for (const auto& r : joined.snapshot.records[6])
        lying.push_back({r[0], r[1], r[2], r[3] | (r[4] << 8), r[5] | (r[6] << 8)});
    const auto flare = std::find_if(lying.begin(), lying.end(), [](const auto& r) { return r[2] == 4; });
    const auto smoke = std::find_if(lying.begin(), lying.end(), [](const auto& r) { return r[2] == 5; });
    ASSERT_NE(flare, lying.end());
    ASSERT_NE(smoke, lying.end());
    EXPECT_EQ(std::vector<int>(flare->begin(), flare->begin() + 4), (std::vector<int>{1, 54, 4, 320}));
    EXPECT_NEAR((*flare)[4], 590, 2);
    EXPECT_EQ(std::vector<int>(smoke->begin(), smoke->begin() + 4), (std::vector<int>{1, 53, 5, 640}));
    EXPECT_NEAR((*smoke)[4], 590, 2);
    EXPECT_TRUE(p.running());
}

}  // namespace
