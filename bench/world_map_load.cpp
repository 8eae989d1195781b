// Loading a large map: 1000 x 1000 tiles with modifiers and 10,000 entities.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/con.h"
#include "console/settings.h"
#include "core/state.h"
#include "game/game.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

// Writes maps/big.map once, in a temporary working folder.
void make_big_map() {
    static bool done = false;
    // Google Benchmark may enter a benchmark function several times, and here once more per
    // argument, so later calls must reuse the saved map.
    if (done) return;
    done = true;
    zk::set_silent = 1;
    zk::set_debuglog = 0;
    char dir[] = "/tmp/zk-bench-map-XXXXXX";
    // mkdtemp fills in the X's of `dir` in place; after the chdir, the relative paths below, for
    // saving and loading alike, resolve inside that folder.
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    // Static because the exit handler captures nothing and runs after `dir` is gone.
    static std::string folder = dir;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(folder, ec);
    });
    fs::create_directories("maps");
    fs::create_directories("gfx/tiles");
    zk::map_tables_create();
    zk::world_tables_setup();
    zk::map_createblank(1000, 1000, u"bench.png", 0);
    zk::map_tls_mode[1] = 1;
    for (int x = 0; x <= zk::map_xsize; ++x)
        for (int y = 0; y <= zk::map_ysize; ++y) {
            // 7 and 13 both leave 1 modulo 3, so tile 1 falls where x + y divides by 3, in
            // diagonal stripes: (1, 2) gives 33, hence 1.
            zk::map(x, y) = static_cast<uint8_t>((x * 7 + y * 13) % 3 == 0 ? 1 : 0);
            zk::map_modifier(x, y) = static_cast<uint8_t>((x + y) % 4);
        }
    static const int kinds[] = {0, 1, 5, 19, 21, 27, 70, 90, 91, 25};
    for (int i = 0; i < 10000; ++i) {
        auto e = zk::Te::add();
        e->typ = kinds[i % 10];
        // Positions and kinds repeat every 1000 entities, so ten of one kind share each used tile;
        // i = 28 lands on (36, 548).
        e->x = (i * 37) % 1000;
        e->y = (i * 91) % 1000;
        e->name = u"entity" + zk::str(i);
        e->ints[0] = i % 50;
        e->ints[1] = i % 7;
        e->strs[0] = u"text";
    }
    if (zk::map_save(u"big", u"maps/", 1) != 1) std::abort();
    zk::clear();
}

void BM_MapLoad(benchmark::State& state) {
    make_big_map();
    zk::e_server = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (zk::map_load(u"big", u"maps/") != 1) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(zk::map_xsize);
    }
    // Put back so the hosting run's value does not outlast this benchmark.
    zk::e_server = 0;
    zk::clear();
}
// 0: a client's load; 1: a hosting server's, with the compressed transfer copies.
BENCHMARK(BM_MapLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
