// mapmaker: writes our own tile sets, tile-set descriptions and maps from
// short text descriptions, through the system's own blank-map builder,
// entity list, map writer and description writer.
//
//   mapmaker tiles <description> <root>   gfx/tiles/<name>.png and .inf
//   mapmaker map <description> <root>     maps/<name>.map
//
// A description holds one directive per line; "#" starts a comment line.
// Texts with blanks are written in double quotes.
//
// Tile sets:
//   tileset <name>                    the image name without extension
//   tile <i> <mode> [<height> [<3d>]] color <r> <g> <b> [pattern <p>]
//                                     p: solid, checker, brick, cross, dots, grate
//   version v1|v2|sk3|v3|v4|bad       the description's form (default v4)
//   records <n>                       records written (default 256)
//   cut <n>                           drop the last n bytes of the description
//   noimage                           write no image
//
// Maps:
//   map <name>                        file name under maps/
//   tileset <file>                    tile set under gfx/tiles/ (its .inf gives modes)
//   size <w> <h> [bigtiles]           tiles per side, through the blank-map builder
//   lastindex <x> <y>                 set the last indices directly (beyond the builder's range)
//   fill <tile> | rect <x1> <y1> <x2> <y2> <tile> | frame <x1> <y1> <x2> <y2> <tile>
//   tile <x> <y> <tile>
//   modifier <x> <y> <byte> [<frame>] | [<r> <g> <b> <overlay>]
//   background <name> | scroll <x> <y> | tiling <n> | color <r> <g> <b>
//   daylight <n> | author <text>
//   entity <type> <x> <y> [name=<t>] [trigger=<t>] [i<k>=<n>] [s<k>=<t>]
//   entities <count> <type> <x> <y>   many plain entities on one tile
// Faults written into the saved file, for test maps of damaged files:
//   patch header <text> | patch marker <text> | patch width <n> | patch height <n>
//   patch entitycount <n> | patch daylight <n> | patch modflag <n>
//   cut fixed | cut tiles | cut modifiers | cut entities <k> | cut inentity <k>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/png_writer.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/stream.h"
#include "world/entity.h"
#include "world/mapfile.h"
#include "world/tiles.h"
#include "world/tileset.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

using zk::String;

// Ends the program with exit code 1, so callers need no error path of their own after it.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    std::cerr << "mapmaker: " << where << ": " << what << "\n";
    std::exit(1);
}

// Splits a line into words; "double quoted" words may hold blanks.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string w;
        bool quoted = false;
        // A quote only toggles the state and is itself dropped, so it may open in the middle of a
        // word: name="Old Door" becomes the single word name=Old Door. There is no escape for a
        // quote, and an unclosed one runs to the end of the line.
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '"') quoted = !quoted;
            else w += line[i];
            ++i;
        }
        out.push_back(w);
    }
    return out;
}

// One split line of a description. w[0] is the directive itself, so arguments count from 1; where
// is "path:line" for messages. A missing argument ends the program, but a word that is no number
// reads as 0, since strtol gets no end pointer to check.
struct Directive {
    std::string where;
    std::vector<std::string> w;
    int num(size_t i) const {
        if (i >= w.size()) fail(where, "missing argument " + std::to_string(i));
        return static_cast<int>(std::strtol(w[i].c_str(), nullptr, 10));
    }
    const std::string& text(size_t i) const {
        if (i >= w.size()) fail(where, "missing argument " + std::to_string(i));
        return w[i];
    }
};

std::vector<Directive> read_description(const std::string& path) {
    std::ifstream in(path);
    if (!in) fail(path, "cannot read");
    std::vector<Directive> out;
    std::string line;
    // n counts skipped lines too, so the numbers in messages match the text file.
    for (int n = 1; std::getline(in, line); ++n) {
        // getline leaves the carriage return of a CRLF file on the line, where it would become
        // part of the last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto w = words(line);
        // Only a first word that starts with "#" makes a comment; a later "#" is an ordinary
        // argument.
        if (w.empty() || w[0][0] == '#') continue;
        out.push_back({path + ":" + std::to_string(n), w});
    }
    return out;
}

String text(const std::string& s) { return zk::latin1(s); }

// Replaces an existing file and creates missing parent directories, so names with subdirectories
// work.
void write_bytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail(path.string(), "cannot write");
}

// ---- tile sets -------------------------------------------------------------

struct TileLook {
    zk::tools::Rgba color{128, 128, 128, 255};
    std::string pattern = "solid";
};

// The sum is made as int and clamped before narrowing; as a byte, 250 + 30 would wrap to 24
// instead of stopping at 255. Alpha is set to 255 whatever the input had.
zk::tools::Rgba shade(zk::tools::Rgba c, int d) {
    auto f = [d](uint8_t v) { return static_cast<uint8_t>(std::clamp(static_cast<int>(v) + d, 0, 255)); };
    return {f(c.r), f(c.g), f(c.b), 255};
}

// tx and ty count tiles, not pixels: tile (2, 1) starts at pixel (64, 32). For each pixel the
// pattern gives a brightness offset d, which shade() adds to the base color. A pattern name that
// matches nothing leaves d at 0 and so draws like solid.
void draw_tile(zk::tools::Image& img, int tx, int ty, const TileLook& look) {
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int d = 0;
            const std::string& p = look.pattern;
            if (p == "checker") d = ((x / 8 + y / 8) % 2) ? 14 : -14;
            else if (p == "brick") d = (y % 8 == 0 || (x + (y / 8 % 2) * 8) % 16 == 0) ? -45 : 0;
            else if (p == "cross") d = (x == y || x == 31 - y || x < 2 || y < 2 || x > 29 || y > 29) ? -40 : 0;
            else if (p == "dots") d = (x % 6 == 2 && y % 6 == 2) ? 30 : 0;
            else if (p == "grate") d = (x % 4 == 0 || y % 4 == 0) ? -35 : 10;
            // A lighter top and left edge and a darker bottom and right one set neighboring tiles
            // apart. In the corners (31, 0) and (0, 31) the two offsets cancel out.
            if (x == 0 || y == 0) d += 12;
            if (x == 31 || y == 31) d -= 12;
            img.at(tx * 32 + x, ty * 32 + y) = shade(look.color, d);
        }
}

// Collects the description into the system's global tile tables and the local looks, then writes
// the image from the looks and the .inf file from the tables. Nothing is written to either file
// until the whole description has been read without error.
void make_tiles(const std::string& desc, const fs::path& root) {
    fs::create_directories(root / "gfx/tiles");
    // The directory must exist before it can become the current one. From here on relative paths
    // resolve under root, which is why main passes absolute paths.
    fs::current_path(root);
    std::string name, version = "v4";
    int records = 256, cut = 0;
    bool image = true;
    std::vector<TileLook> looks(256);
    zk::map_tls_load(u"unnamed.png", 32);
    for (int i = 0; i < 256; ++i) {
        zk::map_tls_mode[i] = 0;
        zk::map_tls_height[i] = 0;
        zk::map_tls_3dmodifier[i] = 0;
    }
    int last_tile = 0;
    for (const auto& d : read_description(desc)) {
        const std::string& op = d.w[0];
        if (op == "tileset") name = d.text(1);
        else if (op == "version") version = d.text(1);
        else if (op == "records") records = d.num(1);
        else if (op == "cut") cut = d.num(1);
        else if (op == "noimage") image = false;
        else if (op == "tile") {
            int i = d.num(1);
            if (i < 0 || i > 255) fail(d.where, "tile index out of range");
            zk::map_tls_mode[i] = d.num(2);
            size_t k = 3;
            // Height and 3d value are optional and recognised by a leading digit, in that order.
            // "tile 5 1 32 2 color 90 80 70" gives mode 1, height 32 and 3d value 2; "tile 5 1
            // color 90 80 70" takes the default height. A negative height is not seen as a number
            // and ends as an unknown word.
            if (k < d.w.size() && std::isdigit(static_cast<unsigned char>(d.w[k][0]))) zk::map_tls_height[i] = d.num(k++);
            else zk::map_tls_height[i] = zk::map_tls_defaultHeight(i);
            if (k < d.w.size() && std::isdigit(static_cast<unsigned char>(d.w[k][0]))) zk::map_tls_3dmodifier[i] = static_cast<uint8_t>(d.num(k++));
            while (k < d.w.size()) {
                if (d.w[k] == "color") {
                    looks[i].color = {static_cast<uint8_t>(d.num(k + 1)), static_cast<uint8_t>(d.num(k + 2)),
                                      static_cast<uint8_t>(d.num(k + 3)), 255};
                    k += 4;
                } else if (d.w[k] == "pattern") {
                    looks[i].pattern = d.text(k + 1);
                    k += 2;
                } else {
                    fail(d.where, "unknown word " + d.w[k]);
                }
            }
            // The highest index described, in whatever order the tiles come; it decides how many
            // rows the image gets.
            last_tile = std::max(last_tile, i);
        } else {
            fail(d.where, "unknown directive " + op);
        }
    }
    if (name.empty()) fail(desc, "no tileset name");
    zk::map_tls_name = text(name + ".png");

    if (image) {
        // Eight tiles per row, with the last row filled up: last tile 9 gives 9 / 8 + 1 = 2 rows,
        // an image of 256 by 64 pixels. Skipped indices below the last are drawn in the default
        // grey, and a description without tiles still gives one row.
        const int cols = 8, rows = last_tile / cols + 1;
        zk::tools::Image img(cols * 32, rows * 32);
        for (int i = 0; i <= last_tile; ++i) draw_tile(img, i % cols, i / cols, looks[static_cast<size_t>(i)]);
        write_bytes(root / "gfx/tiles" / (name + ".png"), zk::tools::encode_png(img));
    }

    const fs::path inf = root / "gfx/tiles" / (name + ".inf");
    fs::create_directories(inf.parent_path());
    // Only the plain current form goes through the system's writer. Any other version, record
    // count or cut is built by hand below, so a change to the v4 layout there has to be matched in
    // the loop.
    if (version == "v4" && records == 256 && cut == 0) {
        // The system's own description writer.
        if (zk::map_tls_savedef() != 1) fail(inf.string(), "cannot write");
        return;
    }
    zk::MemoryStream s;
    if (version == "v1") s.write_line(u"Morvell's Skarnvale Tileset Informations");
    else if (version == "v2") s.write_line(u"Morvell's Skarnvale Tileset Informations V 2.0");
    else if (version == "sk3") s.write_line(u"Morvell's Skarnvale Tileset Informations V 3.0");
    else if (version == "v3") s.write_line(u"Morvell's Zentrik Tileset Informations V 3.0");
    else if (version == "v4") s.write_line(u"Morvell's Zentrik Tileset Informations V 4.0");
    else s.write_line(u"Tileset Informations of something else");
    // v1 writes the mode as a text line, v2 as one byte, v3 adds a four-byte height, and v4 uses
    // four bytes per record. For sk3 and an unknown version no branch applies, so those files hold
    // the first line alone.
    for (int r = 0; r < records; ++r) {
        // The tables have 256 entries; records beyond that repeat tile 255, which lets a
        // description be longer than normal.
        int i = std::min(r, 255);
        int mode = zk::map_tls_mode[i], height = zk::map_tls_height[i], d3 = zk::map_tls_3dmodifier[i];
        if (version == "v1") s.write_line(zk::str(mode));
        else if (version == "v2") s.write_byte(static_cast<uint8_t>(mode));
        else if (version == "v3") {
            s.write_byte(static_cast<uint8_t>(mode));
            s.write_int(height);
        } else if (version == "v4") {
            s.write_byte(static_cast<uint8_t>(mode));
            s.write_short(static_cast<uint16_t>(height));
            s.write_byte(static_cast<uint8_t>(d3));
        }
    }
    std::string bytes(s.bytes().begin(), s.bytes().end());
    // A cut as long as the file or longer leaves it empty rather than letting the unsigned
    // subtraction wrap.
    bytes.resize(bytes.size() > static_cast<size_t>(cut) ? bytes.size() - static_cast<size_t>(cut) : 0);
    write_bytes(inf, bytes);
}

// ---- maps ------------------------------------------------------------------

// Where the sections of a map file written by the map writer begin.
struct Layout {
    size_t header_end = 0;   // after the first line
    size_t bytes = 0;        // the ten header bytes
    size_t ints = 0;         // the ten header ints
    size_t width = 0, height = 0;
    size_t marker = 0, marker_end = 0;
    size_t tiles = 0, modifiers = 0, count = 0, entities = 0;
    std::vector<size_t> record_ends;
};

// Returns the position after the line feed, so lines ending in CRLF are skipped whole.
size_t skip_line(const std::string& b, size_t p) {
    size_t n = b.find('\n', p);
    if (n == std::string::npos) fail("layout", "line runs past the end");
    return n + 1;
}

// Least significant byte first: 2C 01 00 00 reads as 300. The cast to uint8_t keeps a char above
// 127 from spreading its sign over the higher bytes.
int32_t peek_int(const std::string& b, size_t p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[p + static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
}

void poke_int(std::string& b, size_t p, int32_t v) {
    for (int i = 0; i < 4; ++i) b[p + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}

// Walks a complete map file from front to back, because the text lines have no fixed length and
// each section starts where the one before ends. The steps must mirror the map writer's order and
// sizes exactly; one wrong step shifts every later offset. There is no check of p before a byte or
// int is read, so the file must be whole.
Layout scan(const std::string& b) {
    Layout l;
    size_t p = l.header_end = skip_line(b, 0);
    l.bytes = p;
    // The second header byte tells whether a modifier section follows the tiles; without one,
    // modifiers and count are the same offset.
    const bool mods = b[p + 1] == 1;
    p += 10;
    l.ints = p;
    p += 40;
    for (int i = 0; i < 10; ++i) p = skip_line(b, p);
    p = skip_line(b, p);  // map code
    p = skip_line(b, p);  // tile set
    const int last_tile = static_cast<uint8_t>(b[p]);
    p += 1;
    l.width = p;
    const int w = peek_int(b, p);
    l.height = p + 4;
    const int h = peek_int(b, p + 4);
    p += 8;
    p = skip_line(b, p);  // background
    p += 8 + 3;
    l.marker = p;
    p = l.marker_end = skip_line(b, p);
    p += static_cast<size_t>(last_tile + 1) * 4;  // modes, then a short height and a byte each
    l.tiles = p;
    // w and h are last indices, not sizes: 19 and 14 stand for 20 * 15 = 300 tile bytes.
    p += static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1);
    l.modifiers = p;
    if (mods)
        for (int i = 0; i < (w + 1) * (h + 1); ++i) {
            // The top two bits give the length of what follows: 0 nothing, 1 one byte, 2 four
            // bytes, 3 a text line. For example 130 >> 6 is 2, so four more bytes are skipped.
            uint8_t m = static_cast<uint8_t>(b[p++]);
            if ((m >> 6) == 1) p += 1;
            else if ((m >> 6) == 2) p += 4;
            else if ((m >> 6) == 3) p = skip_line(b, p);
        }
    l.count = p;
    const int n = peek_int(b, p);
    p = l.entities = p + 4;
    for (int i = 0; i < n; ++i) {
        // A record is a line, nine fixed bytes, another line, and then ten pairs of an int and a
        // line.
        p = skip_line(b, p) + 9;
        p = skip_line(b, p);
        for (int k = 0; k < 10; ++k) p = skip_line(b, p + 4);
        l.record_ends.push_back(p);
    }
    return l;
}

// Faults apply in the order given, each to the bytes the earlier ones left. The layout is scanned
// afresh every time because a replaced text may differ in length. A changed width, height or
// entity count also misleads the next scan, and a cut removes what it needs to read, so such
// faults belong last.
void apply_faults(std::string& b, const std::vector<Directive>& faults) {
    for (const auto& d : faults) {
        Layout l = scan(b);
        const std::string& op = d.w[0];
        const std::string& what = d.text(1);
        if (op == "patch") {
            if (what == "header") b.replace(0, l.header_end, d.text(2) + "\r\n");
            else if (what == "marker") b.replace(l.marker, l.marker_end - l.marker, d.text(2) + "\r\n");
            else if (what == "width") poke_int(b, l.width, d.num(2));
            else if (what == "height") poke_int(b, l.height, d.num(2));
            else if (what == "entitycount") poke_int(b, l.count, d.num(2));
            else if (what == "daylight") poke_int(b, l.ints + 8, d.num(2));
            else if (what == "modflag") {
                // Switching the flag off also removes the modifier section, so that the entity
                // count directly follows the tiles, as in a file written without modifiers.
                if (b[l.bytes + 1] == 1 && d.num(2) != 1) b.erase(l.modifiers, l.count - l.modifiers);
                b[l.bytes + 1] = static_cast<char>(d.num(2));
            } else fail(d.where, "unknown patch " + what);
        } else {
            size_t end = 0;
            // Ends the file after five of the ten header ints; the tile and modifier cuts likewise
            // stop halfway through their section.
            if (what == "fixed") end = l.ints + 20;
            else if (what == "tiles") end = l.tiles + (l.modifiers - l.tiles) / 2;
            else if (what == "modifiers") end = l.modifiers + (l.count - l.modifiers) / 2;
            else if (what == "entities") end = d.num(2) == 0 ? l.entities : l.record_ends.at(static_cast<size_t>(d.num(2) - 1));
            else if (what == "inentity") end = (d.num(2) == 0 ? l.entities : l.record_ends.at(static_cast<size_t>(d.num(2) - 1))) + 6;
            else fail(d.where, "unknown cut " + what);
            b.resize(end);
        }
    }
}

void place_entity(const Directive& d) {
    auto e = zk::Te::add();
    e->typ = d.num(1);
    e->x = d.num(2);
    e->y = d.num(3);
    // Words after the position are key=value pairs, split at the first "=", so a value may itself
    // contain one. i3=40 sets ints[3], s0=abc sets strs[0]; the single digit limits the slots to 0
    // through 9. If a key is repeated, the last one wins.
    for (size_t k = 4; k < d.w.size(); ++k) {
        const std::string& w = d.w[k];
        size_t eq = w.find('=');
        if (eq == std::string::npos) fail(d.where, "expected key=value: " + w);
        std::string key = w.substr(0, eq), value = w.substr(eq + 1);
        if (key == "name") e->name = text(value);
        else if (key == "trigger") e->trigger = text(value);
        else if (key.size() == 2 && (key[0] == 'i' || key[0] == 's') && std::isdigit(static_cast<unsigned char>(key[1]))) {
            int i = key[1] - '0';
            if (key[0] == 'i') e->ints[static_cast<size_t>(i)] = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
            else e->strs[static_cast<size_t>(i)] = text(value);
        } else {
            fail(d.where, "unknown entity field " + key);
        }
    }
}

// The check comes before the write, so a position outside ends the program. The tile number itself
// is only narrowed to a byte: 256 becomes 0.
void set_tile(const Directive& d, int x, int y, int tile) {
    if (!zk::map.valid(x, y)) fail(d.where, "tile outside the map");
    zk::map(x, y) = static_cast<uint8_t>(tile);
}

// Each directive acts at once on the system's global map, so order matters: the tile set has to
// come before size, which hands its name to the builder, and size or lastindex before anything
// that sets tiles. Faults are only collected, since they change the bytes of the saved file rather
// than the map in memory.
void make_map(const std::string& desc, const fs::path& root) {
    std::string name;
    std::vector<Directive> faults;
    fs::create_directories(root / "maps");
    fs::current_path(root);
    for (const auto& d : read_description(desc)) {
        const std::string& op = d.w[0];
        if (op == "map") name = d.text(1);
        else if (op == "tileset") zk::map_tls_name = text(d.text(1));
        else if (op == "size") zk::map_createblank(d.num(1), d.num(2), zk::map_tls_name, d.w.size() > 3 ? 1 : 0);
        else if (op == "lastindex") {
            zk::map_xsize = d.num(1);
            zk::map_ysize = d.num(2);
            // The indices count from 0, so the arrays need one more per side: lastindex 199 149
            // asks for 200 by 150.
            zk::map_create_arrays(zk::map_xsize + 1, zk::map_ysize + 1);
        } else if (op == "fill") {
            for (int x = 0; x <= zk::map_xsize; ++x)
                for (int y = 0; y <= zk::map_ysize; ++y) set_tile(d, x, y, d.num(1));
        } else if (op == "rect" || op == "frame") {
            // Both corners are included, and the first must not exceed the second, or the loops
            // set nothing. A frame keeps only the one-tile border of the same rectangle.
            for (int x = d.num(1); x <= d.num(3); ++x)
                for (int y = d.num(2); y <= d.num(4); ++y)
                    if (op == "rect" || x == d.num(1) || x == d.num(3) || y == d.num(2) || y == d.num(4))
                        set_tile(d, x, y, d.num(5));
        } else if (op == "tile") {
            set_tile(d, d.num(1), d.num(2), d.num(3));
        } else if (op == "modifier") {
            int x = d.num(1), y = d.num(2), m = d.num(3);
            if (!zk::map.valid(x, y)) fail(d.where, "tile outside the map");
            zk::map_modifier(x, y) = static_cast<uint8_t>(m);
            auto data = std::make_shared<zk::Tmap_d>();
            // The top two bits of the modifier byte choose the extra arguments, as scan() reads
            // them back: 64 to 127 need a frame, 128 to 191 need r, g, b and overlay. For other
            // values the tile's data is set to null, dropping what an earlier modifier directive
            // left there.
            if ((m >> 6) == 1) data->frame = static_cast<uint8_t>(d.num(4));
            if ((m >> 6) == 2) {
                data->r = static_cast<uint8_t>(d.num(4));
                data->g = static_cast<uint8_t>(d.num(5));
                data->b = static_cast<uint8_t>(d.num(6));
                data->overlay = static_cast<uint8_t>(d.num(7));
            }
            zk::map_data(x, y) = ((m >> 6) == 1 || (m >> 6) == 2) ? data : nullptr;
        } else if (op == "background") zk::map_back = text(d.text(1));
        else if (op == "scroll") {
            zk::map_back_scr_x = static_cast<float>(d.num(1));
            zk::map_back_scr_y = static_cast<float>(d.num(2));
        } else if (op == "tiling") zk::map_back_scr_tile = d.num(1);
        else if (op == "color") {
            for (int i = 0; i < 3; ++i) zk::map_back_color[i] = static_cast<uint8_t>(d.num(1 + static_cast<size_t>(i)));
        } else if (op == "daylight") zk::map_daylighttime = d.num(1);
        else if (op == "author") zk::set_playername = text(d.text(1));
        else if (op == "entity") place_entity(d);
        else if (op == "entities") {
            // The count comes first, so type, x and y sit one word further on than in the entity
            // directive.
            for (int i = 0; i < d.num(1); ++i) {
                auto e = zk::Te::add();
                e->typ = d.num(2);
                e->x = d.num(3);
                e->y = d.num(4);
            }
        } else if (op == "patch" || op == "cut") faults.push_back(d);
        else fail(d.where, "unknown directive " + op);
    }
    if (name.empty()) fail(desc, "no map name");
    // The relative "maps/" works because root is the current directory; the file read back below
    // is the same one. Saving must come after the loop, when all directives have taken effect.
    if (zk::map_save(text(name), u"maps/", 1) != 1) fail(desc, "the map writer failed");
    if (faults.empty()) return;
    const fs::path file = root / "maps" / (name + ".map");
    // Binary mode keeps line ends and all offsets as they are on disk. The stream is closed before
    // write_bytes() replaces the same file.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    apply_faults(bytes, faults);
    write_bytes(file, bytes);
}

}  // namespace

// A wrong number of arguments returns 2; an unknown kind or a faulty description ends through
// fail() with 1.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: mapmaker tiles|map <description> <root>\n";
        return 2;
    }
    zk::set_silent = 1;
    zk::set_debuglog = 0;
    zk::map_tables_create();
    zk::world_tables_setup();
    std::string kind = argv[1];
    // Both paths are made absolute before either maker changes the current directory; a relative
    // description path would otherwise be looked up under root.
    const std::string desc = fs::absolute(argv[2]).string();
    const fs::path root = fs::absolute(argv[3]);
    if (kind == "tiles") make_tiles(desc, root);
    else if (kind == "map") make_map(desc, root);
    else fail(kind, "unknown kind");
    return 0;
}
