// The mods manager widget and the two mod list files it writes.
#include "client/menus/modlist.h"

#include <algorithm>

#include "client/gui/input.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/media.h"
#include "core/mods.h"
#include "core/stream.h"

namespace zk {

// The scroll bar is a sibling under the same parent, not a child of the list, so it gets its own x
// and the full height. infobox may be null; the methods that use it check for that.
std::shared_ptr<Tgui_modlist> Tgui_modlist::Create(const TguiRef& parent, int x, int y, int w, int h,
                                                   const std::shared_ptr<Tgui_tb>& infobox) {
    auto m = gui_make<Tgui_modlist>(parent, 34, 1);
    m->x = x;
    m->y = y;
    m->w = w;
    // The top 20 pixels are kept off the rows, so h is 20 less than asked for. With h = 300 the
    // widget stores 280 and the bar's page is 300 / 20 - 1 = 14 rows, which is what draw() fits
    // in.
    m->h = h - 20;
    m->versionwidth = 85;
    m->namewidth = m->authorwidth = (w - 162) / 2;
    m->vscr = Tgui_vscr::Create(parent, x + w - 16, y, h);
    m->vscr->scrv = h / 20 - 1;
    m->infobox = infobox;
    return m;
}

String Tgui_modlist::listPath(int forClient) {
    return set_sysfolder + u"/" + String(forClient != 0 ? CLIENT_CONFIG : SERVER_CONFIG);
}

std::shared_ptr<Tgui_modlist_entry> Tgui_modlist::AddMod(StringView path, int enabled) {
    auto e = std::make_shared<Tgui_modlist_entry>();
    e->path = String(path);
    e->info = GetModInfo(path);
    e->enabled = enabled;
    list.push_back(e);
    vscr->maxscr = static_cast<int>(list.size()) + 1;
    return e;
}

void Tgui_modlist::Clear() {
    list.clear();
    if (infobox) infobox->clear();
}

// Does nothing without an info box or an entry, so callers need not check either.
void Tgui_modlist::ShowEntryInfo(const std::shared_ptr<Tgui_modlist_entry>& e) {
    if (!infobox || !e) return;
    infobox->clear();
    infobox->add(u"\u00A9255255255" + e->info[1] + u" (mods/" + e->path + u")");
    infobox->add(e->info[2]);
    infobox->add(u"\u00A9100100100" + l[957] + u": " + e->info[3] + u", " + l[958] + u": " + e->info[4]);
}

void Tgui_modlist::centersel() {
    if (!sel) {
        vscr->scr = 0;
        return;
    }
    auto at = std::find(list.begin(), list.end(), sel);
    // n is the 1-based place of the selection; a selection no longer in the list counts as the
    // last entry.
    const int n = at == list.end() ? static_cast<int>(list.size()) : static_cast<int>(at - list.begin()) + 1;
    // May go below zero near the top: n = 2 with 14 visible rows gives 2 - 7 = -5, which draw()
    // clamps to 0. For n = 20 it gives 13, so the entry lands on the seventh row.
    vscr->scr = n - vscr->scrv / 2;
}

namespace {

// A mod folder named by outside data: its path must stay inside mods/.
bool mod_folder(const String& name) {
    const String path = u"mods/" + name;
    return path_is_safe(path) && file_type(path) == FILETYPE_DIR;
}

}  // namespace

// Entries from the file come first, in file order; folders it doesn't name follow, disabled. If
// the file is missing or unreadable, every mod folder is therefore listed as disabled.
void Tgui_modlist::LoadList(int forClient) {
    Clear();
    std::vector<String> listed;
    const String path = listPath(forClient);
    if (file_type(path) == FILETYPE_FILE)
        if (auto lines = read_lines(path))
            for (const auto& line : *lines) {
                auto parts = split(line, u",");
                if (parts.size() < 2) continue;
                String name = trimstr(parts[0]);
                if (name.empty() || !mod_folder(name)) continue;
                // The flag is read as written: white space before it (a blank,
                // tab, vertical tab or form feed) makes no number.
                const String& flag = parts[1];
                const bool blank = !flag.empty() && (flag[0] == u' ' || (flag[0] >= u'\t' && flag[0] <= u'\r'));
                // "foo,1" loads enabled, while "foo, 1" loads as 0. Other numbers are kept as read
                // and written back by SaveList, but draw(), Apply and GetString treat only 1 as
                // enabled.
                AddMod(name, blank ? 0 : to_int(flag));
                listed.push_back(std::move(name));
            }
    for (const auto& folder : read_dir(u"mods"))
        if (file_type(u"mods/" + folder) == FILETYPE_DIR &&
            std::find(listed.begin(), listed.end(), folder) == listed.end())
            AddMod(folder, 0);
}

// Saves disabled entries too, in list order, so that LoadList can restore the arrangement. A
// failed write is only reported on the console.
void Tgui_modlist::SaveList(int forClient) {
    const String path = listPath(forClient);
    MemoryStream out;
    for (const auto& e : list) out.write_line(e->path + u"," + str(e->enabled));
    if (!write_file_atomic(path, out.bytes())) con(kRed + u"Error: Failed to write " + path);
}

void Tgui_modlist::Apply(int forClient) {
    std::vector<String>& target = forClient != 0 ? set_clientModList : set_serverModList;
    target.clear();
    // Inserting at the front reverses the order: with A, B and C listed and B disabled, the target
    // becomes C, A. GetString uses the same order.
    for (const auto& e : list)
        if (e->enabled == 1) target.insert(target.begin(), e->path);
    SaveList(forClient);
    if (forClient != 0) {
        LoadScreen::PROCESS_MODS = TResGfx::LoadNeededAll() + TResSfx::LoadNeededAll();
        TModLoader::ReloadMods(1);
    }
}

// Builds the list from the folders on disk alone, in the order read_dir gives, without reading a
// list file.
void Tgui_modlist::LoadMods(const std::vector<String>& names) {
    Clear();
    for (const auto& folder : read_dir(u"mods")) {
        if (file_type(u"mods/" + folder) != FILETYPE_DIR) continue;
        auto at = std::find(names.begin(), names.end(), folder);
        AddMod(folder, at == names.end() ? 0 : static_cast<int>(at - names.begin()) + 1);
    }
    sel = list.empty() ? nullptr : list.front();
    if (sel) ShowEntryInfo(sel);
}

// Puts each enabled path in front of the text so far, so enabled A and C give "C,A"; the result is
// empty when none is enabled.
String Tgui_modlist::GetString() const {
    String s;
    for (const auto& e : list)
        if (e->enabled == 1) s = s.empty() ? e->path : e->path + u"," + s;
    return s;
}

void Tgui_modlist::draw() {
    gui_scroll = vscr;
    const int L = sx(), top = sy();
    // A requested move is only noted here and done after the loop, since swapping entries while
    // rows are being drawn and hit-tested could show one twice or skip it.
    std::shared_ptr<Tgui_modlist_entry> up, down;
    int T = top + 20;
    for (size_t i = static_cast<size_t>(std::max(vscr->scr, 0)); i < list.size(); ++i, T += 20) {
        if (T > top + h) break;
        const auto& e = list[i];
        SetColor(e->enabled == 1 ? 255 : 150, e->enabled == 1 ? 255 : 150, e->enabled == 1 ? 255 : 150);
        DrawText(e->info[1], static_cast<float>(L + 60), static_cast<float>(T + 3));
        DrawText(e->info[3], static_cast<float>(L + 60 + namewidth), static_cast<float>(T + 3));
        DrawText(e->info[4], static_cast<float>(L + 60 + namewidth + authorwidth), static_cast<float>(T + 3));
        if (!(gui_active == 1 && gui_mouse_in(L, T, w - 18, 19)) || !in_mhit[1]) continue;
        sel = e;
        gui_event = 1;
        gui_setfocus(shared_from_this());
        // The checkbox turns any nonzero value into 0. The up and down tests refuse the first and
        // last entry, which keeps the swap below inside the list.
        if (gui_mouse_in(L + 6, T + 3, 14, 14)) e->enabled = e->enabled == 0 ? 1 : 0;
        else if (i > 0 && gui_mouse_in(L + 28, T + 3, 13, 14)) up = e;
        else if (i + 1 < list.size() && gui_mouse_in(L + 43, T + 3, 13, 14)) down = e;
        ShowEntryInfo(e);
    }
    auto move = [&](const std::shared_ptr<Tgui_modlist_entry>& e, int by) {
        auto at = std::find(list.begin(), list.end(), e);
        if (at == list.end()) return;
        std::iter_swap(at, at + by);
    };
    if (up) move(up, -1);
    else if (down) move(down, 1);
    // Scrolling follows the mouse: over the list, including the 20 pixels taken off h, its own bar
    // is active; elsewhere the info box's bar takes over, if there is one.
    if (gui_mouse_in(L, top, w, h + 20)) {
        gui_scroll = vscr;
        vscr->active = 1;
        if (infobox && infobox->vscr) infobox->vscr->active = 0;
    } else if (infobox && infobox->vscr) {
        gui_scroll = infobox->vscr;
        infobox->vscr->active = 1;
        vscr->active = 0;
    }
}

}  // namespace zk
