// The map list of the create-server dialog and the map-file header reader.
#include "client/menus/maplist.h"

#include <algorithm>

#include "client/gui/input.h"
#include "client/menus/browser.h"
#include "client/menus/menus.h"
#include "console/settings.h"
#include "core/constants.h"
#include "core/files.h"
#include "core/language.h"

namespace zk {

namespace {

// The map names of the folder: files whose extension, lowered, is "map",
// without the names in `skip` (compared with the extension as written).
std::vector<String> map_files(std::initializer_list<StringView> skip) {
    std::vector<String> names;
    for (const auto& entry : read_dir(u"maps")) {
        // The length test comes first, because the last four characters are cut at size minus 4,
        // which would be negative for a shorter name. The extension test ignores case, so
        // "Dust.MAP" gives "Dust", and the name keeps its own case.
        if (entry.size() < 4 || lower(mid(entry, static_cast<int>(entry.size()) - 4)) != u".map") continue;
        if (std::find(skip.begin(), skip.end(), StringView(entry)) != skip.end()) continue;
        names.push_back(mid(entry, 0, static_cast<int>(entry.size()) - 4));
    }
    return names;
}

// Takes every name that begins with `prefix` (the name lowered) out of the
// pool, sorted.
std::vector<String> take_prefixed(std::vector<String>& pool, const String& prefix) {
    std::vector<String> taken;
    // The predicate both copies a match out and reports it for erasure, so the pool keeps just the
    // names no prefix has claimed yet. Only the name is lowered, so a prefix has to be given in
    // lower case to match.
    std::erase_if(pool, [&](const String& name) {
        if (!starts_with(lower(name), prefix)) return false;
        taken.push_back(name);
        return true;
    });
    std::sort(taken.begin(), taken.end());
    return taken;
}

// The names come by value, so sorting them leaves the caller's pool in its order. The header row
// is written even for an empty list; a caller that wants no bare header must test first.
void append_group(std::vector<String>& rows, StringView header, std::vector<String> names) {
    rows.push_back(u":" + String(header));
    std::sort(names.begin(), names.end());
    rows.insert(rows.end(), names.begin(), names.end());
}

// The stream's rules for a short file: reads past the end give 0.
uint8_t byte_or_0(Stream& in) {
    uint8_t b = 0;
    return in.read(&b, 1) == 1 ? b : 0;
}
int32_t int_or_0(Stream& in) {
    uint8_t b[4] = {};
    // A partial read counts as 0 too, not as a value built from the bytes that did arrive.
    if (in.read(b, 4) != 4) return 0;
    // The lowest byte comes first whatever the host's byte order: 16, 39, 0, 0 gives 16 + 39 * 256
    // = 10000. The shifts are done unsigned so that a high top byte doesn't overflow a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}
// Discards by reading, in pieces of at most 64 bytes: 100 bytes go as 64 and then 36. A read of 0
// bytes ends it early, so a short file can't keep the loop running.
void skip(Stream& in, size_t n) {
    uint8_t b[64];
    while (n > 0) {
        size_t got = in.read(b, std::min(n, sizeof b));
        if (got == 0) return;
        n -= got;
    }
}

}  // namespace

std::shared_ptr<Tgui_ml> Tgui_ml::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto m = gui_make<Tgui_ml>(parent, 14, 1);
    m->x = x;
    m->y = y;
    m->w = w;
    m->h = h;
    // The scroll bar is a child of the same parent, not of the list, so it is placed in the
    // parent's coordinates over the list's last 16 pixels: x 10 and w 200 put it at 194.
    m->vscr = Tgui_vscr::Create(parent, x + w - 16, y, h);
    m->vscr->scrv = 17;
    return m;
}

// This is a snapshot of the folder. The server browser looks up map names in it to mark whether a
// server's map exists here, so a map added later counts as missing until this runs again.
void Tgui_ml::Loadall() { Tgui_ml_allmaps = map_files({u"temp.map"}); }

void Tgui_ml::Load(StringView filter) {
    map = map_files({u"temp.map", u"autosave.map"});
    // The member itself serves as the working pool: the groups are drained out of it, and it holds
    // plain names until the finished rows replace it below.
    std::vector<String>& pool = map;
    std::vector<String> rows;
    // Prefix and description belong together by index, so the shorter of the two lists sets how
    // many types are used.
    const size_t types = std::min(set_map_prefix.size(), set_map_descr.size());
    if (filter.empty() || filter == l[181]) {
        for (size_t i = 0; i < types; ++i) {
            // The order of the types matters: a name that fits two prefixes goes to the earlier
            // one, since it has left the pool by the time the later one looks.
            auto taken = take_prefixed(pool, set_map_prefix[i]);
            if (!taken.empty()) append_group(rows, set_map_descr[i], std::move(taken));
        }
        if (!pool.empty()) append_group(rows, l[182], pool);
    } else if (filter == l[182]) {
        // The returned names are dropped on purpose. The calls are made for their effect on the
        // pool, which afterwards holds just the maps of no type.
        for (size_t i = 0; i < types; ++i) take_prefixed(pool, set_map_prefix[i]);
        append_group(rows, l[182], pool);
    } else {
        rows.push_back(u":" + String(filter));
        for (size_t i = 0; i < types; ++i)
            if (set_map_descr[i] == filter) {
                auto taken = take_prefixed(pool, set_map_prefix[i]);
                rows.insert(rows.end(), taken.begin(), taken.end());
                break;
            }
    }
    map = std::move(rows);
    // The default comes from the rows just built, so it depends on the filter. Header rows are
    // passed over, and with no map row the setting stays empty.
    if (set_sv_map[0].empty())
        for (const auto& row : map)
            if (!starts_with(row, u":")) {
                set_sv_map[0] = row;
                break;
            }
    // Header rows count as well, because they take up a line like any map.
    vscr->maxscr = static_cast<int>(map.size());
}

void Tgui_ml::centersel() {
    if (sel.empty()) {
        vscr->scr = 0;
        return;
    }
    auto at = std::find(map.begin(), map.end(), sel);
    // For a selection in row 30 with 17 visible rows this gives 30 + 1 - 8 = 23. Near the top the
    // result is negative (row 2 gives -5), which draw() takes as 0.
    vscr->scr = static_cast<int>(at - map.begin()) + (at == map.end() ? 0 : 1) - vscr->scrv / 2;
}

void Tgui_ml::draw() {
    const int X = sx(), Y = sy();
    int ry = Y;
    for (size_t i = static_cast<size_t>(std::max(vscr->scr, 0)); i < map.size(); ++i, ry += 20) {
        // A row is drawn only if its 19 pixels fit: with h 340 the last one starts at 320, which
        // makes 17 rows, the count given to the scroll bar.
        if (ry >= Y + h - 19) break;
        const String& row = map[i];
        if (starts_with(row, u":")) {
            SetColor(255, 255, 255);
            DrawText(mid(row, 1), static_cast<float>(X + 4), static_cast<float>(ry + 3));
            continue;
        }
        // The selection colour is tested first, so a selected map with the old-map suffix shows as
        // selected, not greyed.
        if (row == sel) SetColor(255, 220, 0);
        else if (ends_with(row, oldMapSuffix)) SetColor(120, 120, 120);
        else SetColor(200, 200, 200);
        DrawText(row, static_cast<float>(X + 14), static_cast<float>(ry + 3));
        // The hit area stops 18 pixels short of the right edge to leave the scroll bar alone, and
        // is 19 high in a step of 20, so neighbouring rows don't overlap. Headers never get here
        // because of the continue above.
        if (gui_active == 1 && gui_mouse_in(X, ry, w - 18, 19)) {
            gui_ttover = 1;
            gui_tt = row;
            gui_ttmode = 2;
            gui_ttx = in_mx + 15;
            gui_tty = in_my + 5;
            // The colour for this row is already chosen at this point, so a click shows in the
            // next draw.
            if (in_mhit[1]) sel = row;
        }
    }
}

int TmapPreview::readHeader(Stream& in, int& tiles, int& width, int& height, String& tileset, String& background,
                            std::array<uint8_t, 10>& header) {
    tiles = width = height = 0;
    tileset.clear();
    background.clear();
    header.fill(0);
    const String first = in.read_line();
    if (!contains(first, u"Morvell's Skarnvale Map File") && !contains(first, u"Morvell's Zentrik Map File")) {
        // On this path the stream is closed here, which is why LoadPreview can simply return on a
        // 0.
        in.close();
        return 0;
    }
    // From here the order of the reads is the file layout: raw bytes and text lines alternate, so
    // leaving out or swapping one shifts everything after it.
    for (auto& b : header) b = byte_or_0(in);
    skip(in, 40);
    for (int i = 0; i < 11; ++i) in.read_line();
    tileset = in.read_line();
    tiles = byte_or_0(in);
    width = int_or_0(in);
    height = int_or_0(in);
    background = in.read_line();
    // Leaves the stream right at the marker line, which LoadPreview reads next.
    skip(in, 8 + 3);
    return 1;
}

String TmapPreview::GetTileset(StringView map, StringView folder) {
    // The folder is joined as it is, so it must bring its own trailing separator.
    const String path = String(folder) + String(map) + u".map";
    if (file_type(path) != FILETYPE_FILE) return String();
    auto in = open_read_stream(path);
    if (!in) return String();
    int tiles, width, height;
    String tileset, background;
    std::array<uint8_t, 10> header{};
    // The result can be ignored: a file that is no map leaves the tileset cleared, and that empty
    // string is the answer.
    readHeader(*in, tiles, width, height, tileset, background, header);
    in->close();
    return tileset;
}

void TmapPreview::LoadPreview(StringView map, StringView folder) {
    const String path = String(folder) + String(map) + u".map";
    if (map_preview == path) return;
    // Noted before the file is opened, so a missing or unreadable map isn't tried again on each
    // call, only after another path has been asked for.
    map_preview = path;
    map_preview_img.reset();
    if (file_type(path) != FILETYPE_FILE) return;
    auto in = open_read_stream(path);
    if (!in) return;
    int tiles, width, height;
    String tileset, background;
    std::array<uint8_t, 10> header{};
    if (readHeader(*in, tiles, width, height, tileset, background, header) == 0) return;
    width = std::min(width, 1000);
    height = std::min(height, 1000);
    if (in->read_line() != constants::kMapMarker) {
        in->close();
        return;
    }
    if (tileModes.empty()) tileModes.assign(256, 0);
    // The count is inclusive: a header value of 3 reads four modes. It came from a single byte, so
    // the highest index is 255 and fits the 256 entries.
    for (int i = 0; i <= tiles; ++i) tileModes[static_cast<size_t>(i)] = byte_or_0(*in);
    // The tile heights follow by the header's height mode; nothing here
    // needs them, so the file ends here.
    in->close();
}

}  // namespace zk
