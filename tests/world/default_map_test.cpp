#include <algorithm>

#include "world/mapreset.h"
#include "world/tileset.h"
#include "world_fixture.h"

namespace zk::worldtest {
namespace {

class worldDefaultMap : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        const std::string shipped = testkit::source_dir() + "/data/workdir";
        fs::copy_file(shipped + "/maps/zk_outpost.map", "maps/zk_outpost.map");
        fs::copy(shipped + "/gfx/tiles", "gfx/tiles", fs::copy_options::overwrite_existing);
    }
};

TEST_F(worldDefaultMap, IsPlayable) {
    ASSERT_EQ(map_load(u"zk_outpost", u"maps/"), 1);
    EXPECT_EQ(map_tls_name, u"zk_tiles.png");
    EXPECT_GE(Te::count(0), 2);  // spawn points of both teams, whose zones are the buy zones
    EXPECT_GE(Te::count(1), 2);
    EXPECT_GE(map_mission_bombspots, 1);

    // The tile set's description agrees with the modes the map carries.
    std::vector<int32_t> modes(map_tls_mode.begin(), map_tls_mode.end());
    map_tls_loaddef();
    EXPECT_EQ(std::vector<int32_t>(map_tls_mode.begin(), map_tls_mode.end()), modes);

    // Walls round the map, and every spawn point and bomb spot lies in the
    // area players can walk to from the spawns.
    for (int x = 0; x <= map_xsize; ++x) EXPECT_EQ(map_tls_wlkbl[map_mode(x, 0)], 0);
    Tmap_a::rspawns_create();
    auto reachable = [](int x, int y) {
        return std::any_of(Tmap_a::rspawns.begin(), Tmap_a::rspawns.end(),
                           [&](const Tpf& n) { return n.x == x && n.y == y; });
    };
    for (const auto& e : Te::list) {
        if (e->typ != 0 && e->typ != 1 && e->typ != 5) continue;
        SCOPED_TRACE(testing::Message() << "type " << e->typ << " at " << e->x << "," << e->y);
        EXPECT_EQ(map_tls_wlkbl[map_mode(e->x, e->y)], 1);
        EXPECT_TRUE(reachable(e->x, e->y));
        if (e->typ < 2) {
            EXPECT_EQ(Te::inzone(e->x, e->y, e->typ), 1);
        }
    }
}

}  // namespace
}  // namespace zk::worldtest
