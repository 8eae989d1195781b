/*
 * Loads, checks, saves and creates maps. Loading has two stages: `parse_map` reads the file into a
 * `MapFileData`, and `apply_map` then copies that into the world's globals, so a file that fails
 * to parse changes no tiles or entities. `map_check` runs the first stage alone, while `map_load`
 * runs both and then prepares the server's transfer copies, the tile effects and the client's
 * entity list. `map_save` writes the same byte layout that `parse_map` reads, so a change to one
 * must be made in the other.
 */
#include "world/mapfile.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/con.h"
#include "console/settings.h"
#include "core/bank_compress.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/error.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/state.h"
#include "world/above.h"
#include "world/customtile.h"
#include "world/entity.h"
#include "world/tilefx.h"
#include "world/tiles.h"
#include "world/tileset.h"
#include "world/world.h"

namespace zk {

namespace {


// A failure of the reader with its text (stored in map_loaderror) and the
// lines it prints (by default "LOAD MAP: " and the text).
struct LoadFailure {
    // The text goes to `map_loaderror`; when `lines` is not empty it replaces the default console
    // message.
    String text;
    std::vector<String> lines;
};

// Entity positions and zone sizes are brought into this range when read, so
// that the world's tile and pixel arithmetic on them cannot overflow.
constexpr int32_t kMaxEntityExtent = 1 << 20;

std::shared_ptr<Bank> compress_file(StringView path) {
    auto bytes = load_bytes(path);
    if (!bytes) return nullptr;
    Bank plain(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    return std::make_shared<Bank>(CompressBank(plain));
}

// Fills one transfer copy; `critical` marks the map and the tile set.
void fill_transfer(std::shared_ptr<Bank>& copy, const String& path, bool safe, bool critical, bool only_if_exists) {
    // The old copy is dropped first, so a map without this file does not go on offering the
    // previous map's.
    copy = nullptr;
    // Optional files that are absent, or whose path was refused, are passed over without a
    // message.
    if (only_if_exists && (!safe || !is_readable_file(path))) return;
    if (safe) copy = compress_file(path);
    if (!copy)
        con(String(kRed) + u"MAP TRANSFER: Failed to load & compress '" + path + (critical ? u"' - CRITICIAL" : u"'"));
}

// The field order is the file format and must match `write_entity`: name, type byte, position,
// trigger, then ten pairs of a number and a text line.
void read_entity(Stream& s, Te& e) {
    e.name = map_read_line(s);
    e.typ = s.read_byte();
    e.x = s.read_int();
    e.y = s.read_int();
    e.trigger = map_read_line(s);
    for (int k = 0; k < 10; ++k) {
        e.ints[k] = s.read_int();
        e.strs[k] = map_read_line(s);
    }
    // The limit is 1048576, so a tile position turned into pixels, 1048576 * 32 + 16 = 33554448,
    // still fits 32 bits.
    auto sane = [](int32_t& v) { v = std::clamp(v, -kMaxEntityExtent, kMaxEntityExtent); };
    sane(e.x);
    sane(e.y);
    // The zone types' width and height.
    switch (e.typ) {
        // Most zone types keep their size in the first two numbers, type 27 in the third and
        // fourth. A new zone type needs its own entry here, or its size stays unlimited.
        case 18: case 20: case 32: case 80: sane(e.ints[0]); sane(e.ints[1]); break;
        case 27: sane(e.ints[2]); sane(e.ints[3]); break;
        default: break;
    }
}

void write_entity(Stream& s, const Te& e) {
    s.write_line(e.name);
    s.write_byte(static_cast<uint8_t>(e.typ));
    s.write_int(e.x);
    s.write_int(e.y);
    s.write_line(e.trigger);
    for (int k = 0; k < 10; ++k) {
        s.write_int(e.ints[k]);
        s.write_line(e.strs[k]);
    }
}

// Everything a map file holds, read whole before any of it reaches the
// world: a damaged file is found out without touching the running game.
struct MapFileData {
    // Of these bytes the loader uses four: background tiling, whether modifiers follow the grid,
    // the tile height format, and the tile size flag. The others are read only to keep the
    // position in the file.
    std::array<uint8_t, 10> hb{};
    std::array<int32_t, 10> hi{};
    std::array<String, 10> hl;
    String code, tls_name, back;
    int tiles_last = 0, width = 0, height = 0;
    int32_t back_x = 0, back_y = 0;
    std::array<uint8_t, 3> back_color{};
    std::vector<uint8_t> tile_mode;
    std::vector<int32_t> tile_height;  // formats 1 and 2
    std::vector<uint8_t> tile_3d;      // format 2
    std::string grid;                  // columns of height + 1 tiles
    std::vector<uint8_t> modifier;     // the same layout, when present
    // Extra data of single cells, each with its index into `grid`.
    std::vector<std::pair<size_t, Tmap_dRef>> cell_data;
    // The count the file claims; `entities` can hold fewer when the file ends early, and
    // `apply_map` compares the two to warn.
    int32_t entity_count = 0;
    std::vector<TeRef> entities;
};

// Reads the whole file; throws LoadFailure or StreamError when it cannot be loaded.
MapFileData parse_map(Stream& s, const String& path) {
    MapFileData m;
    String header = map_read_line(s);
    // The header only has to contain one of these texts, so the " (max)" that `map_save` appends
    // is accepted.
    if (!contains(header, u"Morvell's Skarnvale Map File") && !contains(header, u"Morvell's Zentrik Map File"))
        throw LoadFailure{u"'" + path + u"' is no valid zentrik map file", {}};

    for (auto& b : m.hb) b = s.read_byte();
    for (auto& v : m.hi) v = s.read_int();
    for (auto& l : m.hl) l = map_read_line(s);
    m.code = map_read_line(s);
    m.tls_name = map_read_line(s);
    m.tiles_last = s.read_byte();
    // Width and height are the highest tile indexes, not counts: a width of 49 means 50 columns,
    // numbered 0 to 49.
    m.width = s.read_int();
    m.height = s.read_int();
    m.back = map_read_line(s);
    m.back_x = s.read_int();
    m.back_y = s.read_int();
    for (auto& c : m.back_color) c = s.read_byte();
    // A negative size is no map at all.
    if (m.width < 0 || m.height < 0) throw LoadFailure{u"'" + path + u"' seems to be damaged", {}};
    m.width = std::min(m.width, kMaxMapIndex);
    m.height = std::min(m.height, kMaxMapIndex);

    // The marker closes the fixed part. If a field before it was read with the wrong length, the
    // text does not match and the load stops here.
    if (map_read_line(s) != constants::kMapMarker)
        throw LoadFailure{u"'" + path + u"' is no valid zentrik map file (!)", {}};

    // `tiles_last` came from one byte, so the tables have between 1 and 256 entries.
    const int tiles = m.tiles_last + 1;
    m.tile_mode.resize(static_cast<size_t>(tiles));
    for (auto& v : m.tile_mode) v = s.read_byte();
    // Any format other than 1 or 2 stores no heights, and `apply_map` then takes the default ones.
    const int height_format = m.hb[2];
    if (height_format == 2) {
        m.tile_height.resize(static_cast<size_t>(tiles));
        m.tile_3d.resize(static_cast<size_t>(tiles));
        for (int i = 0; i < tiles; ++i) {
            m.tile_height[static_cast<size_t>(i)] = s.read_short();
            m.tile_3d[static_cast<size_t>(i)] = s.read_byte();
        }
    } else if (height_format == 1) {
        m.tile_height.resize(static_cast<size_t>(tiles));
        for (auto& v : m.tile_height) v = s.read_int();
    }

    // A file too short for its grid ends inside the tiles anyway: say so
    // before the grid is made, so that a few bytes never claim a large grid.
    const size_t rows = static_cast<size_t>(m.height) + 1;
    // A width and height of 49 give 50 * 50 = 2500 cells, one byte each. A negative stream size
    // skips the check below, and `read_exact` is then the one to meet a short file.
    const size_t cells = (static_cast<size_t>(m.width) + 1) * rows;
    const int64_t size = s.size();
    if (size >= 0 && size - s.pos() < static_cast<int64_t>(cells)) throw StreamError();
    m.grid.resize(cells);
    s.read_exact(m.grid.data(), cells);

    if (m.hb[1] == 1) {
        m.modifier.resize(cells);
        for (size_t i = 0; i < cells; ++i) {
            uint8_t mod = s.read_byte();
            m.modifier[i] = mod;
            // The top two bits tell what follows the modifier byte: 69 >> 6 = 1 means one frame
            // byte, 128 >> 6 = 2 means three colour bytes and an overlay. These extras lie between
            // the modifier bytes, so the cells can only be read one after another.
            switch (mod >> 6) {
                case 1: {
                    auto d = std::make_shared<Tmap_d>();
                    d->frame = s.read_byte();
                    m.cell_data.emplace_back(i, d);
                    break;
                }
                case 2: {
                    auto d = std::make_shared<Tmap_d>();
                    d->r = s.read_byte();
                    d->g = s.read_byte();
                    d->b = s.read_byte();
                    d->overlay = s.read_byte();
                    m.cell_data.emplace_back(i, d);
                    break;
                }
                // The text is not kept, but it must be read to reach the next cell's modifier.
                case 3: map_read_line(s); break;
                default: break;
            }
        }
    }

    m.entity_count = s.read_int();
    // Checked before the loop, so that a damaged count cannot make it build a huge number of
    // entities. A negative count passes and gives a map without entities.
    if (m.entity_count > kMaxMapEntities) {
        String text = u"'" + path + u"' seems to be damaged";
        throw LoadFailure{text,
                          {String(kRed) + u"LOAD MAP: WARNING " + text + u" (problem with loading all entities)",
                           String(kRed) + u"LOAD MAP: Supiciously high entity count > 100.000: " +
                               str(m.entity_count) + u", loading cancelled!"}};
    }
    // A file that ends early keeps the entities read so far.
    for (int32_t i = 1; i <= m.entity_count && !s.eof(); ++i) {
        auto e = std::make_shared<Te>();
        read_entity(s, *e);
        m.entities.push_back(std::move(e));
    }
    return m;
}

// Makes the read map the world's.
void apply_map(const MapFileData& m) {
    map_back_scr_tile = m.hb[0];
    map_back_scr_tilesize = m.hb[3];
    map_check_ms = m.hi[0];
    // Undoes the 51 that `map_save` adds: a stored 151 is id 100. Unsigned arithmetic lets extreme
    // values wrap instead of overflowing.
    map_authorid = static_cast<int32_t>(static_cast<uint32_t>(m.hi[1]) - 51u);
    // A stored angle is offset by 1000, which tells it from a field left at 0: 1225 gives 225 and
    // 1400 gives 40, while anything below 1000 gives the default 225.
    map_daylighttime = m.hi[2] > 999 ? (m.hi[2] - 1000) % 360 : 225;
    map_authornick = m.hl[0];
    map_code = m.code;
    map_tls_name = m.tls_name;
    map_tls_c = m.tiles_last;
    map_back = m.back;
    map_back_scr_x = static_cast<float>(m.back_x);
    map_back_scr_y = static_cast<float>(m.back_y);
    if (map_back_color.size() < 3) map_back_color = Array<uint8_t>(3);
    for (int i = 0; i < 3; ++i) map_back_color[i] = m.back_color[static_cast<size_t>(i)];
    map_back_scr_x_old = map_back_scr_x;
    map_back_scr_y_old = map_back_scr_y;
    map_back_scr_tile_old = map_back_scr_tile;
    // `Te::setup` only switches these on for the entities it meets, so without this reset the
    // previous map's storm and restrictions would carry over.
    map_storm_x = map_storm_y = 0;
    map_nobuying = map_noweapons = map_teleporters = map_render = 0;
    map_back_x = map_back_y = 0;

    // The background name comes from the file and the hosting server offers
    // that file to every client: outside the game folder it counts as missing.
    if (!map_back.empty() && !contains(map_back, u".")) map_back += u".jpg";
    if (path_is_safe(map_back) && is_readable_file(u"gfx/backgrounds/" + map_back)) {
        map_setBackground(map_back);
        map_back_old = map_back;
        map_back_gfx_old = map_back_gfx;
    } else {
        if (!map_back.empty())
            con(String(kRed) + u"LOAD MAP: 'gfx/backgrounds/" + map_back + u"' not found - can't load background");
        // Both are cleared so that the previous map's background is not shown in place of the
        // missing one.
        map_back_gfx = nullptr;
        map_back_tile = nullptr;
    }

    // A tile set that fails to load is only reported; the map is still built.
    if (map_tls_load(map_tls_name, map_back_scr_tilesize != 0 ? 64 : 32) != 1)
        con(String(kRed) + u"LOAD MAP: failed to load tiles '" + map_tls_name + u"'");
    // The loop below writes up to index `tiles_last`, whatever size the loaded tile set has, so
    // the tables must be grown first.
    map_tls_grow(m.tiles_last + 1);
    const int height_format = m.hb[2];
    for (int i = 0; i <= m.tiles_last; ++i) {
        const auto k = static_cast<size_t>(i);
        map_tls_mode[i] = m.tile_mode[k];
        if (height_format == 2) {
            map_tls_height[i] = m.tile_height[k];
            map_tls_3dmodifier[i] = m.tile_3d[k];
        } else if (height_format == 1) {
            map_tls_height[i] = m.tile_height[k];
        } else {
            map_tls_height[i] = map_tls_defaultHeight(i);
            map_tls_3dmodifier[i] = 0;
        }
    }

    const int width = m.width, height = m.height;
    const size_t rows = static_cast<size_t>(height) + 1;
    map_xsize = width;
    map_ysize = height;
    // The sizes are highest indexes, hence one more in each direction.
    map_create_arrays(width + 1, height + 1);
    for (int x = 0; x <= width; ++x)
        for (int y = 0; y <= height; ++y)
            map(x, y) = static_cast<uint8_t>(m.grid[static_cast<size_t>(x) * rows + static_cast<size_t>(y)]);
    if (!m.modifier.empty()) {
        for (int x = 0; x <= width; ++x)
            for (int y = 0; y <= height; ++y)
                map_modifier(x, y) = m.modifier[static_cast<size_t>(x) * rows + static_cast<size_t>(y)];
        // The index splits back into column and row: with 50 rows, cell 123 is column 2, row 23.
        for (const auto& [cell, d] : m.cell_data)
            map_data(static_cast<int>(cell / rows), static_cast<int>(cell % rows)) = d;
    }

    map_update(1, 0, 0, -1, -1, -1, -1);

    // Entities follow the tiles because the setup of a decal reads the map, its modes and the tile
    // heights.
    Te::freeall();
    if (static_cast<int32_t>(m.entities.size()) < m.entity_count)
        con(String(kRed) + u"LOAD MAP: Unexpected end of file while loading entities. Loaded " +
            str(static_cast<int32_t>(m.entities.size())) + u" of " + str(m.entity_count) + u" entities.");
    // The loop runs over the parsed list, not over `Te::list`, because a decal removes itself from
    // `Te::list` during its setup. For the same reason each entity is added before `setup` is
    // called.
    for (const auto& e : m.entities) {
        Te::list.add(e);
        e->setup(1);
    }
    Te::updatelevels();

    // Counted afresh from the entities now in the list, so the totals describe this map alone.
    map_mission_vips = map_mission_hostages = map_mission_bombspots = 0;
    map_mission_ctfflags = map_mission_dompoints = map_botnodes = 0;
    for (const auto& e : Te::list) {
        switch (e->typ) {
            case 2: ++map_mission_vips; break;
            case 3: ++map_mission_hostages; break;
            case 5: ++map_mission_bombspots; break;
            case 15: ++map_mission_ctfflags; break;
            case 17: ++map_mission_dompoints; break;
            case 19: ++map_botnodes; break;
            default: break;
        }
    }
    map_update(1, 0, 1, -1, -1, -1, -1);
    map_temp.resize(width + 1, height + 1);
}

// Reads the map file of `name` in `folder`; on failure stores the error text,
// prints it and gives nothing.
std::optional<MapFileData> read_map_file(StringView name, StringView folder) {
    const String path = String(folder) + String(name) + u".map";
    try {
        if (!is_readable_file(path)) throw LoadFailure{u"'" + path + u"' does not exist", {}};
        if (file_size(path) > constants::kMaxFileBytes) throw LoadFailure{u"'" + path + u"' is too large", {}};
        auto s = open_read_stream(path);
        if (!s) throw LoadFailure{u"Failed to read '" + path + u"'", {}};
        return parse_map(*s, path);
    } catch (const LoadFailure& f) {
        map_loaderror = f.text;
        if (f.lines.empty()) con(String(kRed) + u"LOAD MAP: " + f.text);
        for (const auto& line : f.lines) con(line);
    } catch (const StreamError& e) {
        // A file cut inside its fixed part, tiles or modifiers.
        map_loaderror = from_utf8(e.what());
        con(String(kRed) + u"LOAD MAP: " + map_loaderror);
    }
    return std::nullopt;
}

}  // namespace

// Turns each byte into one character without decoding UTF-8. A line feed ends the line and
// carriage returns are dropped, so both line ending styles read alike. At the end of the stream it
// returns what it has, which may be empty and then looks like a blank line.
String map_read_line(Stream& s) {
    String line;
    uint8_t c;
    while (s.read(&c, 1) == 1) {
        if (c == 10) break;
        if (c != 13) line += static_cast<char16_t>(c);
    }
    return line;
}

// Parses the complete file and throws the result away. The world stays untouched, though errors
// are still printed and stored.
bool map_check(StringView name, StringView folder) {
    map_loaderror.clear();
    return read_map_file(name, folder).has_value();
}

int map_load(StringView name, StringView folder) {
    map_loaderror.clear();
    map_lighting_initialised = 0;
    con(u"load map '" + String(name) + u"'");
    map_name = String(name);
    const String base = String(folder) + String(name);
    const String path = base + u".map";
    auto data = read_map_file(name, folder);
    // Returning before `apply_map` leaves the tiles and entities of the running map in place.
    if (!data) return 0;
    apply_map(*data);
    // Frees the parsed grid before the transfer copies are built; the entities live on in
    // `Te::list`.
    data.reset();

    if (e_server == 1) {
        fill_transfer(map_buffer_map, path, true, true, false);
        // The tile set and background names come from the map file, so their paths are checked
        // first. These calls must follow `apply_map`, which sets both names and may append ".jpg"
        // to the background.
        fill_transfer(map_buffer_tileset, u"gfx/tiles/" + map_tls_name, path_is_safe(map_tls_name), true, false);
        fill_transfer(map_buffer_bg, u"gfx/backgrounds/" + map_back, path_is_safe(map_back), false, true);
        fill_transfer(map_buffer_briefing, base + u".txt", true, false, true);
        fill_transfer(map_buffer_lua, base + u".lua", true, false, true);
    }

    // The briefing of the new map (client parts; nothing is drawn here).
    briefing_load(base + u".txt");
    // Tile animations of the new map.
    Ttilefx::freeall();
    // The old effects are freed above even when animations are off, so none of them outlive their
    // map.
    if (set_tileanimations == 1) Ttilefx::createall();
    tileblend_reset();

    // The client list gets copies taken after `setup`, so it holds the adjusted values and lacks
    // the decals that left the list.
    Te::clist.clear();
    for (const auto& e : Te::list) Te::clist.add(Te::copy(*e));
    return 1;
}

int map_save(StringView name, StringView folder, int silent) {
    if (silent == 0) con(u"save map as '" + String(name) + u"'");
    const String path = String(folder) + String(name) + u".map";
    // The whole file is built in memory and written at the end, so an early return leaves nothing
    // half written on disk.
    MemoryStream s;
    const int32_t now = MilliSecs();

    // The modifier section is written only when at least one cell needs it. The inner break leaves
    // one loop and the outer condition ends the other.
    bool any_modifier = false;
    for (int x = 0; x <= map_xsize && !any_modifier; ++x)
        for (int y = 0; y <= map_ysize; ++y)
            if (map.valid(x, y) && map_modifier(x, y) != 0) {
                any_modifier = true;
                break;
            }

    s.write_line(u"Morvell's Zentrik Map File (max)");
    // The third byte is fixed at 2, so a map loaded from another height format is saved with
    // heights and 3D modifiers as format 2.
    const uint8_t hb[10] = {static_cast<uint8_t>(map_back_scr_tile), static_cast<uint8_t>(any_modifier ? 1 : 0), 2,
                            static_cast<uint8_t>(map_back_scr_tilesize), 0, 0, 0, 0, 0, 0};
    for (uint8_t b : hb) s.write_byte(b);
    s.write_int(now);
    // Stored with 51 added, which `apply_map` takes off again; the unsigned sum wraps instead of
    // overflowing.
    s.write_int(static_cast<int32_t>(static_cast<uint32_t>(korb_user_id()) + 51u));
    s.write_int(map_daylighttime + 1000);
    // The unused slots are written too, since `parse_map` reads ten numbers and ten lines in any
    // case.
    for (int i = 3; i < 10; ++i) s.write_int(0);
    s.write_line(set_playername);
    s.write_line(u"Zentrik Client " + String(constants::kVersion));
    for (int i = 2; i < 10; ++i) s.write_line(u"");

    // With sizes of 49 and 49, a last tile of 95, a clock text of 12:34:56 and `now` at 5000 the
    // code is "2401x95$123456%5000".
    map_code = str(static_cast<int32_t>(map_xsize * map_ysize)) + u"x" + str(map_tls_c) + u"$" +
               replace_all(CurrentTime(), u":", u"") + u"%" + str(now);
    s.write_line(map_code);
    s.write_line(map_tls_name);
    s.write_byte(static_cast<uint8_t>(map_tls_c));
    s.write_int(map_xsize);
    s.write_int(map_ysize);
    s.write_line(map_back);
    s.write_int(static_cast<int32_t>(map_back_scr_x));
    s.write_int(static_cast<int32_t>(map_back_scr_y));
    for (int i = 0; i < 3; ++i) s.write_byte(map_back_color.valid(i) ? map_back_color[i] : 0);
    s.write_line(constants::kMapMarker);

    // Entries missing from a table are written as 0, because the reader expects exactly
    // `map_tls_c` + 1 of them.
    for (int i = 0; i <= map_tls_c; ++i) s.write_byte(static_cast<uint8_t>(map_tls_mode.valid(i) ? map_tls_mode[i] : 0));
    for (int i = 0; i <= map_tls_c; ++i) {
        s.write_short(static_cast<uint16_t>(map_tls_height.valid(i) ? map_tls_height[i] : 0));
        s.write_byte(map_tls_3dmodifier.valid(i) ? map_tls_3dmodifier[i] : 0);
    }

    // Column by column, the order in which `parse_map` lays out its grid.
    for (int x = 0; x <= map_xsize; ++x)
        for (int y = 0; y <= map_ysize; ++y) s.write_byte(map.valid(x, y) ? map(x, y) : 0);
    if (any_modifier) {
        for (int x = 0; x <= map_xsize; ++x)
            for (int y = 0; y <= map_ysize; ++y) {
                uint8_t m = map_modifier(x, y);
                s.write_byte(m);
                // A cell without a data object still writes the bytes its mode calls for: frame 0,
                // or white with overlay 0. Leaving them out would shift everything the reader
                // takes after them.
                const Tmap_d* d = map_data(x, y).get();
                switch (m >> 6) {
                    case 1: s.write_byte(d ? d->frame : 0); break;
                    case 2:
                        s.write_byte(d ? d->r : 255);
                        s.write_byte(d ? d->g : 255);
                        s.write_byte(d ? d->b : 255);
                        s.write_byte(d ? d->overlay : 0);
                        break;
                    case 3: s.write_line(u""); break;
                    default: break;
                }
            }
    }

    const int32_t count = static_cast<int32_t>(Te::list.size());
    // The same limit as in `parse_map`, so no file is written that the loader would refuse for its
    // entity count.
    if (count > kMaxMapEntities) {
        con(String(kRed) + u"SAVE MAP: too many entities (" + str(count) + u"), at most " + str(kMaxMapEntities) +
            u" can be saved");
        return 0;
    }
    s.write_int(count);
    for (const auto& e : Te::list) write_entity(s, *e);

    if (!write_file_atomic(path, s.bytes())) {
        con(String(kRed) + u"SAVE MAP: failed to save as '" + path + u"'");
        return 0;
    }
    return 1;
}

void map_createblank(int width, int height, StringView tileset, int bigtiles) {
    clear();
    map_back_scr_tilesize = bigtiles;
    if (map_tls_load(tileset, bigtiles == 1 ? 64 : 32) != 1)
        stdout_line(u"Unable to load 'gfx/tiles/" + String(tileset) + u"'");
    map_tls_loaddef();
    // Turns a wished tile count into a highest index, taking a negative count as positive and
    // keeping at least 3 tiles: 50 and -50 give 49, 1 gives 2. The 64-bit value is needed because
    // the lowest 32-bit number has no positive counterpart.
    auto side = [](int v) {
        int64_t a = v < 0 ? -static_cast<int64_t>(v) : v;
        if (a < 3) a = 3;
        if (a > kMaxMapIndex) a = kMaxMapIndex;
        return static_cast<int>(a) - 1;
    };
    map_xsize = side(width);
    map_ysize = side(height);
    map_create_arrays(map_xsize + 1, map_ysize + 1);
    map_update(1, 1, 1, -1, -1, -1, -1);
    map_lighting_initialised = 0;
    // The same default that `apply_map` uses for a file without a stored angle.
    map_daylighttime = 225;
}

}  // namespace zk
