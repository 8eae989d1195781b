// The game step with 32 bots playing our bot script on a 200 x 200 map of our
// own (a grid of rooms joined by corridors, the two teams' spawns at opposite
// ends), over several one-minute rounds. Each frame is timed on its own in
// this thread's processor time, without the frame limiter's sleep; counters: p50, p99 and max of a frame in
// microseconds, and the shares of the frame time spent in path searches and
// in the bot script (the path searches run inside the script's calls).
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/settings.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "lua/bots.h"
#include "lua/lua_host.h"
#include "objects/item.h"
#include "objects/weapons.h"
#include "world/entity.h"
#include "world/tiles.h"
#include "world/world.h"

namespace {

using namespace zk;

constexpr int kSize = 200;
constexpr int kRoom = 20;  // rooms of 20 x 20 tiles: 18 x 18 floor, doors of 3 tiles
constexpr int kBots = 32;
constexpr int kFrames = 65 * 60 * 4;  // four minutes of game time at 65 frames a second

int64_t script_ns = 0, path_ns = 0;
// The run's working folder, removed at the end, and the one it came from.
std::filesystem::path bench_folder, previous_folder;

// This thread's processor time: the machine is shared, and wall time would
// count the other programs too.
int64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int bench_clock(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(now_ns()));
    return 1;
}
int bench_pfcd(lua_State* L) {
    lua_pushnumber(L, bot_pfcd);
    return 1;
}
int bench_add(lua_State* L) {
    const int64_t v = static_cast<int64_t>(lua_tonumber(L, 2));
    (lua_tointeger(L, 1) == 1 ? script_ns : path_ns) += v;
    return 0;
}

// Times the bot script's entry point and, within it, every `ai_goto` call
// that ran a path search (the shared cool-down jumps from 0 to 10).
const char* kTiming = R"lua(
local living, go = ai_update_living, ai_goto
function ai_update_living(id)
  local t = bench_clock()
  living(id)
  bench_add(1, bench_clock() - t)
end
function ai_goto(...)
  local before = bench_pfcd()
  local t = bench_clock()
  local r = go(...)
  if before == 0 and bench_pfcd() == 10 then bench_add(2, bench_clock() - t) end
  return r
end
)lua";

// A spawn point of the loaded map: the round reset copies it back from the
// map's pristine list.
void spawn_point(int typ, int x, int y) {
    auto e = Te::add();
    e->typ = typ;
    e->x = x;
    e->y = y;
    Te::clist.add(Te::copy(*e));
}

// Solid rock with a grid of rooms; every room has a door to each neighbour,
// so the ways between the far ends wind through many rooms.
void build_map() {
    map_modes_create();
    map_create_arrays(kSize, kSize);
    map_xsize = map_ysize = kSize - 1;
    for (int x = 0; x < kSize; ++x)
        for (int y = 0; y < kSize; ++y) {
            const int rx = x % kRoom, ry = y % kRoom;
            const bool wall_x = rx == 0 || rx == kRoom - 1, wall_y = ry == 0 || ry == kRoom - 1;
            const bool door_x = ry >= 8 && ry <= 10 && x > 0 && x < kSize - 1;
            const bool door_y = rx >= 8 && rx <= 10 && y > 0 && y < kSize - 1;
            const bool floor = (!wall_x || door_x) && (!wall_y || door_y);
            map_mode(x, y) = floor ? 0 : 1;
        }
    // A pillar in every room, and some rooms closed to the east.
    for (int bx = 0; bx < kSize; bx += kRoom)
        for (int by = 0; by < kSize; by += kRoom) {
            map_mode(bx + 5, by + 5) = 1;
            map_mode(bx + 14, by + 13) = 1;
            if ((bx / kRoom + by / kRoom) % 3 == 0 && bx + kRoom < kSize)
                for (int k = 8; k <= 10; ++k) map_mode(bx + kRoom - 1, by + k) = map_mode(bx + kRoom, by + k) = 1;
        }
    Te::list.clear();
    Te::clist.clear();
    for (int i = 0; i < kBots / 2; ++i) {
        spawn_point(0, 3 + i % 8 * 2, 3 + i / 8 * 2);
        spawn_point(1, kSize - 4 - i % 8 * 2, kSize - 4 - i / 8 * 2);
    }
}

void setup() {
    static bool once = [] {
        media_declare();
        weapons_create_arrays();
        weapons_setup();
        gmode_setup();
        map_tables_create();
        world_tables_setup();
        bot_tables_setup();
        e_server = 1;
        e_state_set = 2;
        set_silent = 1;
        for (auto* t : {&game_mapstart, &game_roundstart, &game_bombtimer, &game_bombsubtimer, &game_roundend})
            *t = Ttimer::set(0);
        game_bombtimer->time = game_bombsubtimer->time = 0;
        set_sv_roundtime = {1, 1};
        set_sv_timelimit = {0, 0};
        set_sv_maxplayers = {32, 32};
        set_sv_autoteambalance = {0, 0};
        return true;
    }();
    (void)once;
    build_map();
    // Our bot script from the shipped working folder, played in a working
    // folder of this run's own inside the build folder.
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(ZK_BUILD_DIR) / "bench" / ("bots-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "bots");
    fs::copy_file(fs::path(ZK_SOURCE_DIR) / "data" / "workdir" / "bots" / "Standard AI.lua",
                  folder / "bots" / "Standard AI.lua", fs::copy_options::overwrite_existing);
    previous_folder = fs::current_path();
    bench_folder = folder;
    fs::current_path(folder);
    lua_reset();
    lua_run_file(u"bots/Standard AI.lua");
    lua_register(lua, "bench_clock", bench_clock);
    lua_register(lua, "bench_pfcd", bench_pfcd);
    lua_register(lua, "bench_add", bench_add);
    luaL_dostring(lua, kTiming);
    Tpl::freeall();
    Titem::freeall();
    bot_names = {u"Ash", u"Birch", u"Cedar", u"Dune"};
    bot_freeze = bot_join = bot_pfcd = 0;
    for (int i = 0; i < kBots; ++i) bot_add(i % 2 + 1, String());
}

int64_t percentile(std::vector<int64_t> v, double p) {
    if (v.empty()) return 0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

void BM_BotsGameStep(benchmark::State& state) {
    std::vector<int64_t> frame_ns;
    int64_t total_ns = 0;
    int rounds = 0, living_frames = 0;
    for (auto _ : state) {
        setup();
        script_ns = path_ns = 0;
        frame_ns.clear();
        frame_ns.reserve(kFrames);
        const int first_round = game_round;
        for (int frame = 1; frame <= kFrames; ++frame) {
            ms += 15;
            t50_over = frame % 3 == 0 ? 1 : 0;
            t100_over = frame % 7 == 0 ? 1 : 0;
            sec_over = frame % 65 == 0 ? 1 : 0;
            if (sec_over) ++sec_counter;
            Ttimer::update();
            const int64_t t = now_ns();
            game();
            frame_ns.push_back(now_ns() - t);
            if (bot_count(0, 1) > 0) ++living_frames;
        }
        rounds = game_round - first_round;
        for (int64_t v : frame_ns) total_ns += v;
    }
    const double total = static_cast<double>(std::max<int64_t>(total_ns, 1));
    state.counters["p50_us"] = static_cast<double>(percentile(frame_ns, 0.50)) / 1000.0;
    state.counters["p99_us"] = static_cast<double>(percentile(frame_ns, 0.99)) / 1000.0;
    state.counters["max_us"] = static_cast<double>(*std::max_element(frame_ns.begin(), frame_ns.end())) / 1000.0;
    state.counters["script_share"] = static_cast<double>(script_ns) / total;
    state.counters["path_share"] = static_cast<double>(path_ns) / total;
    state.counters["rounds"] = rounds;
    state.counters["living_frames"] = living_frames;
    Tpl::freeall();
    Titem::freeall();
    lua_reset();
    std::error_code ec;
    std::filesystem::current_path(previous_folder, ec);
    std::filesystem::remove_all(bench_folder, ec);
}
BENCHMARK(BM_BotsGameStep)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
