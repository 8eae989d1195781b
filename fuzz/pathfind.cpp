// Path finding and the scripts' tile and world queries on grids of any tile
// modes (unknown ones included) with teleporters aimed anywhere, asked about
// tiles in and far outside the map. Found paths must join start and goal
// through walkable tiles, step by step or through a teleporter.
//
// Input: width, height (1..48 each), one mode byte per tile, a count of
// teleporters and 4 bytes each (tile x, tile y, target x, target y as signed
// bytes), then queries of 8 bytes (start and goal as signed bytes,
// randomness, bound, two bytes of script arguments).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lua/pathfind.h"
#include "lua/script_api.h"
#include "lua/script_map.h"
#include "lua/script_world.h"
#include "world/entity.h"
#include "world/tiles.h"

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    bool more() const { return n > 0; }
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    int sbyte() { return static_cast<int8_t>(byte()); }
};

void require(bool ok) {
    if (!ok) std::abort();
}

bool walkable(int x, int y) {
    if (x < 0 || y < 0 || x > zk::map_xsize || y > zk::map_ysize) return false;
    const int m = zk::map_mode(x, y);
    return zk::map_tls_wlkbl.valid(m) && zk::map_tls_wlkbl[m] == 1;
}

bool teleports(int x, int y, int tx, int ty) {
    if (zk::map_entity(x, y) != 1) return false;
    zk::TeRef e = zk::Te::get(x, y);
    return e && e->typ == 70 && e->ints[0] == tx && e->ints[1] == ty;
}

void check_path(const std::vector<zk::Tpf>& path, int x1, int y1, int x2, int y2, bool teleporters) {
    require(!path.empty());
    require(path.front().x == x1 && path.front().y == y1);
    require(path.back().x == x2 && path.back().y == y2);
    for (size_t k = 0; k < path.size(); ++k) {
        require(path[k].c == static_cast<int>(path.size() - k));
        if (k == 0) continue;
        const zk::Tpf& a = path[k - 1];
        const zk::Tpf& b = path[k];
        require(walkable(b.x, b.y));
        const bool step = std::abs(a.x - b.x) + std::abs(a.y - b.y) == 1;
        require(step || (teleporters && teleports(a.x, a.y, b.x, b.y)));
    }
}

zk::ScriptArg integer(int64_t v) { return zk::ScriptArg{zk::ScriptArgType::Integer, true, v, 0, "", 0, false}; }

zk::ScriptArg text(std::string_view s) {
    return zk::ScriptArg{zk::ScriptArgType::Text, true, 0, 0, s.data(), s.size(), false};
}

void call(zk::ScriptBody body, std::initializer_list<zk::ScriptArg> args) {
    zk::ScriptArgs a{};
    a.count = 0;
    for (const auto& v : args) a.a[a.count++] = v;
    zk::ScriptResults out;
    body(a, out);
}

const char* const kTileNames[] = {"frame",         "property", "walkable", "deadly", "wall",       "obstacle",
                                  "entity",        "rot",      "blend",    "color",  "brightness", "height",
                                  "originalframe", "hascustomframe"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const int w = 1 + in.byte() % 48, h = 1 + in.byte() % 48;
    zk::map_modes_create();
    zk::map_create_arrays(w, h);
    zk::map_tls_grow(4);
    zk::map_tls_c = 3;
    zk::map_xsize = w - 1;
    zk::map_ysize = h - 1;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const uint8_t b = in.byte();
            // Mostly floor and walls; now and then any mode, unknown ones included.
            zk::map_mode(x, y) = b < 150 ? 0 : b < 220 ? 1 : static_cast<int>(b) - 240;
            zk::map(x, y) = b;
            zk::map_modifier(x, y) = static_cast<uint8_t>(b * 7);
        }
    const int teleporters = in.byte() % 8;
    for (int k = 0; k < teleporters; ++k) {
        auto e = zk::Te::add();
        e->typ = 70;
        e->x = in.byte() % w;
        e->y = in.byte() % h;
        e->ints[0] = in.sbyte();
        e->ints[1] = in.sbyte();
        zk::map_entity(e->x, e->y) = 1;
    }
    for (int q = 0; q < 16 && in.more(); ++q) {
        const int x1 = in.sbyte(), y1 = in.sbyte(), x2 = in.sbyte(), y2 = in.sbyte();
        const int randomness = in.byte() % 12;
        const int bound = in.byte();
        const int32_t big = static_cast<int32_t>(static_cast<uint32_t>(in.byte()) << 24 | in.byte());

        auto path = zk::pf_findpath(x1, y1, x2, y2, 1, randomness);
        if (!path.empty()) check_path(path, x1, y1, x2, y2, true);
        auto s = zk::pf_short(x1, y1, x2, y2, bound);
        const int ds = zk::pf_distance_s(x1, y1, x2, y2, bound);
        if (s && (x1 != x2 || y1 != y2)) {
            check_path(*s, x1, y1, x2, y2, false);
            require(static_cast<int>(s->size()) - 1 <= bound);
            require(ds == static_cast<int>(s->size()) - 1);
        }
        const int d = zk::pf_distance(x1, y1, x2, y2, bound);
        require(d <= ds);

        call(zk::script_tile, {integer(x1), integer(y1), text(kTileNames[static_cast<size_t>(bound) % 14])});
        call(zk::script_freeline, {integer(x1 * 9), integer(y1 * 9), integer(x2 * 9), integer(y2 * 9),
                                   integer(randomness % 4)});
        call(zk::script_freerect, {integer(x1 * 16), integer(y1 * 16), integer(big), integer(-static_cast<int64_t>(big)),
                                   integer(randomness % 4)});
        call(zk::script_inentityzone, {integer(x1), integer(y1), integer(big)});
        call(zk::script_entity, {integer(x1), integer(y1), text("int3")});
        call(zk::script_tileproperty, {integer(big)});
    }
    zk::Te::freeall();
    return 0;
}
