#include "world/mapfile.h"

#include <string>

#include "console/con.h"
#include "console/settings.h"
#include "core/bank_compress.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/error.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/state.h"
#include "game/game.h"
#include "net/net.h"
#include "world/customtile.h"
#include "world/entity.h"
#include "world/tiles.h"
#include "world/tilefx.h"
#include "world/tileset.h"
#include "world/world.h"

namespace zk {

namespace {

constexpr char16_t kRed[] = u"\u00A9255000000";

// A failure of the reader with its text: stored, printed, result 0.
struct LoadFailure {
    String text;
};

int32_t millisecs_since_start() {
    return static_cast<int32_t>(static_cast<uint32_t>(platform_clock().millisecs()) -
                                static_cast<uint32_t>(millisecs_start));
}

std::shared_ptr<Bank> compress_file(StringView path) {
    auto bytes = load_bytes(path);
    if (!bytes) return nullptr;
    Bank plain(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    return std::make_shared<Bank>(CompressBank(plain));
}

// Fills one transfer copy; `critical` marks the map and the tile set.
void fill_transfer(std::shared_ptr<Bank>& copy, const String& path, bool safe, bool critical, bool only_if_exists) {
    copy = nullptr;
    if (only_if_exists && (!safe || !is_readable_file(path))) return;
    if (safe) copy = compress_file(path);
    if (!copy)
        con(String(kRed) + u"MAP TRANSFER: Failed to load & compress '" + path + (critical ? u"' - CRITICIAL" : u"'"));
}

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

// Steps 4 to 17 of the reader; returns 0 when the entity count was refused.
int read_map(Stream& s, const String& path) {
    String header = map_read_line(s);
    if (!contains(header, u"Morvell's Skarnvale Map File") && !contains(header, u"Morvell's Zentrik Map File"))
        throw LoadFailure{u"'" + path + u"' is no valid zentrik map file"};

    uint8_t hb[10];
    for (auto& b : hb) b = s.read_byte();
    int32_t hi[10];
    for (auto& v : hi) v = s.read_int();
    String hl[10];
    for (auto& l : hl) l = map_read_line(s);
    map_back_scr_tile = hb[0];
    const int modifiers_present = hb[1];
    const int height_format = hb[2];
    map_back_scr_tilesize = hb[3];
    map_check_ms = hi[0];
    map_authorid = static_cast<int32_t>(static_cast<uint32_t>(hi[1]) - 51u);
    map_daylighttime = hi[2] > 999 ? (hi[2] - 1000) % 360 : 225;
    map_authornick = hl[0];

    map_code = map_read_line(s);
    map_tls_name = map_read_line(s);
    const int tiles_last = s.read_byte();
    int width = s.read_int();
    int height = s.read_int();
    map_tls_c = tiles_last;
    map_back = map_read_line(s);
    map_back_scr_x = static_cast<float>(s.read_int());
    map_back_scr_y = static_cast<float>(s.read_int());
    if (map_back_color.size() < 3) map_back_color = Array<uint8_t>(3);
    for (int i = 0; i < 3; ++i) map_back_color[i] = s.read_byte();
    map_back_scr_x_old = map_back_scr_x;
    map_back_scr_y_old = map_back_scr_y;
    map_back_scr_tile_old = map_back_scr_tile;
    map_storm_x = map_storm_y = 0;
    map_nobuying = map_noweapons = map_teleporters = map_render = 0;
    map_back_x = map_back_y = 0;
    // A negative size is no map at all.
    if (width < 0 || height < 0) throw LoadFailure{u"'" + path + u"' seems to be damaged"};
    if (width > kMaxMapIndex) width = kMaxMapIndex;
    if (height > kMaxMapIndex) height = kMaxMapIndex;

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
        map_back_gfx = nullptr;
        map_back_tile = nullptr;
    }

    if (map_read_line(s) != constants::kMapMarker)
        throw LoadFailure{u"'" + path + u"' is no valid zentrik map file (!)"};

    if (map_tls_load(map_tls_name, map_back_scr_tilesize != 0 ? 64 : 32) != 1)
        throw LoadFailure{u"failed to load tiles '" + map_tls_name + u"'"};

    map_tls_grow(tiles_last + 1);
    for (int i = 0; i <= tiles_last; ++i) map_tls_mode[i] = s.read_byte();
    if (height_format == 2) {
        for (int i = 0; i <= tiles_last; ++i) {
            map_tls_height[i] = s.read_short();
            map_tls_3dmodifier[i] = s.read_byte();
        }
    } else if (height_format == 1) {
        for (int i = 0; i <= tiles_last; ++i) map_tls_height[i] = s.read_int();
    } else {
        for (int i = 0; i <= tiles_last; ++i) {
            map_tls_height[i] = map_tls_defaultHeight(i);
            map_tls_3dmodifier[i] = 0;
        }
    }

    // A file too short for its grid ends inside the tiles anyway: say so
    // before the grid is made, so that a few bytes never claim a large grid.
    const int64_t cells = static_cast<int64_t>(width + 1) * (height + 1);
    const int64_t size = s.size();
    if (size >= 0 && size - s.pos() < cells) throw StreamError();
    map_xsize = width;
    map_ysize = height;
    map_create_arrays(width + 1, height + 1);
    std::string column(static_cast<size_t>(height) + 1, '\0');
    for (int x = 0; x <= width; ++x) {
        s.read_exact(column.data(), column.size());
        for (int y = 0; y <= height; ++y) map(x, y) = static_cast<uint8_t>(column[static_cast<size_t>(y)]);
    }

    if (modifiers_present == 1) {
        for (int x = 0; x <= width; ++x)
            for (int y = 0; y <= height; ++y) {
                uint8_t m = s.read_byte();
                map_modifier(x, y) = m;
                switch (m >> 6) {
                    case 1: {
                        auto d = std::make_shared<Tmap_d>();
                        d->frame = s.read_byte();
                        map_data(x, y) = d;
                        break;
                    }
                    case 2: {
                        auto d = std::make_shared<Tmap_d>();
                        d->r = s.read_byte();
                        d->g = s.read_byte();
                        d->b = s.read_byte();
                        d->overlay = s.read_byte();
                        map_data(x, y) = d;
                        break;
                    }
                    case 3: map_read_line(s); break;
                    default: break;
                }
            }
    }

    const int32_t count = s.read_int();
    if (count > kMaxMapEntities) {
        map_loaderror = u"'" + path + u"' seems to be damaged";
        con(String(kRed) + u"LOAD MAP: WARNING " + map_loaderror + u" (problem with loading all entities)");
        con(String(kRed) + u"LOAD MAP: Supiciously high entity count > 100.000: " + str(count) +
            u", loading cancelled!");
        return 0;
    }

    map_update(1, 0, 0, -1, -1, -1, -1);

    Te::freeall();
    for (int32_t i = 1; i <= count; ++i) {
        if (s.eof()) {
            con(String(kRed) + u"LOAD MAP: Unexpected end of file while loading entities. Loaded " + str(i - 1) +
                u" of " + str(count) + u" entities.");
            break;
        }
        TeRef e = Te::add();
        read_entity(s, *e);
        e->setup(1);
    }
    Te::updatelevels();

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
    return 1;
}

}  // namespace

String map_read_line(Stream& s) {
    String line;
    uint8_t c;
    while (s.read(&c, 1) == 1) {
        if (c == 10) break;
        if (c != 13) line += static_cast<char16_t>(c);
    }
    return line;
}

int map_load(StringView name, StringView folder) {
    map_loaderror.clear();
    map_lighting_initialised = 0;
    con(u"load map '" + String(name) + u"'");
    map_name = String(name);
    const String base = String(folder) + String(name);
    const String path = base + u".map";
    try {
        if (!is_readable_file(path)) throw LoadFailure{u"'" + path + u"' does not exist"};
        auto s = open_read_stream(path);
        if (!s) throw LoadFailure{u"Failed to read '" + path + u"'"};
        if (read_map(*s, path) == 0) return 0;
    } catch (const LoadFailure& f) {
        map_loaderror = f.text;
        con(String(kRed) + u"LOAD MAP: " + f.text);
        return 0;
    } catch (const StreamError& e) {
        // A file cut inside its fixed part, tiles or modifiers.
        map_loaderror = from_utf8(e.what());
        con(String(kRed) + u"LOAD MAP: " + map_loaderror);
        return 0;
    }

    if (e_server == 1) {
        fill_transfer(map_buffer_map, path, true, true, false);
        fill_transfer(map_buffer_tileset, u"gfx/tiles/" + map_tls_name, path_is_safe(map_tls_name), true, false);
        fill_transfer(map_buffer_bg, u"gfx/backgrounds/" + map_back, path_is_safe(map_back), false, true);
        fill_transfer(map_buffer_briefing, base + u".txt", true, false, true);
        fill_transfer(map_buffer_lua, base + u".lua", true, false, true);
    }

    // Tile animations of the new map (client parts; nothing is drawn here).
    Ttilefx::freeall();
    if (set_tileanimations == 1) Ttilefx::createall();

    Te::clist.clear();
    for (const auto& e : Te::list) Te::clist.add(Te::copy(*e));
    return 1;
}

int map_save(StringView name, StringView folder, int silent) {
    if (silent == 0) con(u"save map as '" + String(name) + u"'");
    const String path = String(folder) + String(name) + u".map";
    MemoryStream s;
    const int32_t now = millisecs_since_start();

    bool any_modifier = false;
    for (int x = 0; x <= map_xsize && !any_modifier; ++x)
        for (int y = 0; y <= map_ysize; ++y)
            if (map.valid(x, y) && map_modifier(x, y) != 0) {
                any_modifier = true;
                break;
            }

    s.write_line(u"Morvell's Zentrik Map File (max)");
    const uint8_t hb[10] = {static_cast<uint8_t>(map_back_scr_tile), static_cast<uint8_t>(any_modifier ? 1 : 0), 2,
                            static_cast<uint8_t>(map_back_scr_tilesize), 0, 0, 0, 0, 0, 0};
    for (uint8_t b : hb) s.write_byte(b);
    s.write_int(now);
    s.write_int(static_cast<int32_t>(static_cast<uint32_t>(korb_uid) + 51u));
    s.write_int(map_daylighttime + 1000);
    for (int i = 3; i < 10; ++i) s.write_int(0);
    s.write_line(set_playername);
    s.write_line(u"Zentrik Client " + String(constants::kVersion));
    for (int i = 2; i < 10; ++i) s.write_line(u"");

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

    for (int i = 0; i <= map_tls_c; ++i) s.write_byte(static_cast<uint8_t>(map_tls_mode.valid(i) ? map_tls_mode[i] : 0));
    for (int i = 0; i <= map_tls_c; ++i) {
        s.write_short(static_cast<uint16_t>(map_tls_height.valid(i) ? map_tls_height[i] : 0));
        s.write_byte(map_tls_3dmodifier.valid(i) ? map_tls_3dmodifier[i] : 0);
    }

    for (int x = 0; x <= map_xsize; ++x)
        for (int y = 0; y <= map_ysize; ++y) s.write_byte(map.valid(x, y) ? map(x, y) : 0);
    if (any_modifier) {
        for (int x = 0; x <= map_xsize; ++x)
            for (int y = 0; y <= map_ysize; ++y) {
                uint8_t m = map_modifier(x, y);
                s.write_byte(m);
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
    map_daylighttime = 225;
}

}  // namespace zk
