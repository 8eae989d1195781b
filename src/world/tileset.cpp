/*
 * Reads and writes the modes, heights and 3-D bytes of a tile set. map_tls_load must come first:
 * it sets the name from which the path is built and sizes the tables that map_tls_loaddef fills.
 * Loading recognises several forms by their first line, while saving writes the V 4.0 form.
 */
#include "world/tileset.h"

#include "core/error.h"
#include "core/files.h"
#include "core/stream.h"
#include "world/mapfile.h"
#include "world/tiles.h"

namespace zk {

namespace {

// Record forms of the description, by first line.
enum class DefForm { None, TextMode, ByteMode, Empty, ModeIntHeight, ModeShortHeight3d };

DefForm def_form(const String& line) {
    if (line == u"Morvell's Skarnvale Tileset Informations") return DefForm::TextMode;
    if (line == u"Morvell's Skarnvale Tileset Informations V 2.0") return DefForm::ByteMode;
    if (line == u"Morvell's Skarnvale Tileset Informations V 3.0") return DefForm::Empty;
    if (line == u"Morvell's Zentrik Tileset Informations V 3.0") return DefForm::ModeIntHeight;
    if (line == u"Morvell's Zentrik Tileset Informations V 4.0") return DefForm::ModeShortHeight3d;
    return DefForm::None;
}

void read_records(Stream& in, DefForm form);

}  // namespace

String map_tls_defpath() {
    String name = map_tls_name;
    size_t slash = name.find_last_of(u"/\\");
    size_t dot = name.rfind(u'.');
    // A dot in a folder name is no extension: "desert.bmp" leads to gfx/tiles/desert.inf, while
    // "v1.2/sand" keeps its dot.
    if (dot != String::npos && (slash == String::npos || dot > slash)) name.erase(dot);
    return u"gfx/tiles/" + name + u".inf";
}

int map_tls_load(StringView name, int /*tilesize*/) {
    map_tls_name = String(name);
    map_tls_c = 255;
    if (map_tls_gfxa.size() < 256) map_tls_gfxa = Array<TImage*>(256, nullptr);
    map_tls_grow(map_tls_c + 1);
    return 1;
}

// Returns 1 on success, 0 when there is no readable file, and -1 when it cannot be opened, has an
// unknown first line or ends inside a record.
int map_tls_loaddef() {
    String path = map_tls_defpath();
    if (!is_readable_file(path)) return 0;
    auto s = open_read_stream(path);
    if (!s) return -1;
    DefForm form = def_form(map_read_line(*s));
    if (form == DefForm::None) return -1;
    if (form == DefForm::Empty) return 1;
    try {
        read_records(*s, form);
    } catch (const StreamError&) {
        // A record cut short: what was read stays, the description counts as unreadable.
        return -1;
    }
    // These two forms carry no heights, so they are derived from the modes, which must have been
    // read by now.
    if (form == DefForm::TextMode || form == DefForm::ByteMode)
        for (int i = 0; i <= map_tls_c; ++i) map_tls_height[i] = map_tls_defaultHeight(i);
    return 1;
}

namespace {

void read_records(Stream& in, DefForm form) {
    Stream* s = &in;
    for (int i = 0; !s->eof(); ++i) {
        int mode = 0, height = 0, d3 = 0;
        bool has_height = false, has_3d = false;
        switch (form) {
            case DefForm::TextMode: mode = to_int(map_read_line(*s)); break;
            case DefForm::ByteMode: mode = s->read_byte(); break;
            case DefForm::ModeIntHeight:
                mode = s->read_byte();
                height = s->read_int();
                has_height = true;
                break;
            default:
                mode = s->read_byte();
                height = s->read_short();
                d3 = s->read_byte();
                has_height = has_3d = true;
        }
        // Tested after the whole record is read, so the stream stays in step. A skipped record
        // still uses up its index, and its tile keeps the values it had.
        if (map_tls_modename(mode) == u"Unknown Behavior" || i > map_tls_c || !map_tls_mode.valid(i)) continue;
        map_tls_mode[i] = mode;
        if (has_height) map_tls_height[i] = height;
        if (has_3d) map_tls_3dmodifier[i] = static_cast<uint8_t>(d3);
    }
}

}  // namespace

int map_tls_savedef() {
    MemoryStream out;
    out.write_line(u"Morvell's Zentrik Tileset Informations V 4.0");
    for (int i = 0; i <= map_tls_c; ++i) {
        // Order and widths must match the default case of read_records: a mode byte, a 16-bit
        // height, a 3-D byte. A larger height loses its upper bits.
        out.write_byte(static_cast<uint8_t>(map_tls_mode.valid(i) ? map_tls_mode[i] : 0));
        out.write_short(static_cast<uint16_t>(map_tls_height.valid(i) ? map_tls_height[i] : 0));
        out.write_byte(map_tls_3dmodifier.valid(i) ? map_tls_3dmodifier[i] : 0);
    }
    return write_file_atomic(map_tls_defpath(), out.bytes())
               ? 1
               : 0;
}

}  // namespace zk
