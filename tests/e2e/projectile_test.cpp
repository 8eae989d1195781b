// Projectiles through the real binary: an autorun script launches them from a
// timer and its hooks print what they are told.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/server_process.h"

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
    const std::string fixtures = zk::testkit::build_dir() + "/tests/world/fixtures";
    namespace fs = std::filesystem;
    fs::create_directories(dir.file("gfx/tiles"));
    for (const char* f : {"fx_tiles.png", "fx_tiles.inf"})
        fs::copy_file(fixtures + "/gfx/tiles/" + f, dir.file(std::string("gfx/tiles/") + f));
    fs::copy_file(fixtures + "/maps/fx_scriptcheck.map", dir.file("maps/fx_scriptcheck.map"));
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

}  // namespace
