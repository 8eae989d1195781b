// List widgets.
#include "client/gui/lists.h"

#include <algorithm>

#include "client/gui/control_rows.h"
#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "console/con.h"
#include "console/settings.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/netaddr.h"
#include "game/modes.h"
#include "game/player.h"
#include "net/udp/udp.h"
#include "world/tiles.h"

namespace zk {

namespace {

// A scroll bar beside a list, `h` high, a page of floor(h / 20) rows.
std::shared_ptr<Tgui_vscr> list_bar(const TguiRef& parent, int x, int y, int h) {
    auto bar = Tgui_vscr::Create(parent, x, y, h);
    // Whole rows only: a height of 110 gives a page of 5, the same number that walk_rows shows for
    // it.
    bar->scrv = h / 20;
    return bar;
}

// Gives the first match, so of two rows with equal text the later one can't be found. Selection in
// these lists goes by text and shares that limit.
int index_of(const std::vector<String>& rows, StringView text) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == text) return static_cast<int>(i);
    return -1;
}

// Scrolls so that the selected row lies in the middle; not clamped.
void center_on(Tgui_vscr& bar, const std::vector<String>& rows, const String& sel) {
    if (sel.empty()) {
        bar.scr = 0;
        return;
    }
    const int i = index_of(rows, sel);
    // Row 10 with a page of 6 gives 11 - 3 = 8, so rows 8 to 13 show. A text that isn't found
    // counts as the last row. The result may be negative, for row 0 here 1 - 3 = -2, which
    // walk_rows treats as 0.
    bar.scr = (i >= 0 ? i + 1 : static_cast<int>(rows.size())) - bar.scrv / 2;
}

// An empty selection means no selection, even if the list holds a row with empty text.
int sel_index(const std::vector<String>& rows, const String& sel) { return sel.empty() ? -1 : index_of(rows, sel); }

bool in_list(const std::vector<String>& v, StringView s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The common row walk: calls f(row index, row y) for each shown row.
template <class F>
void walk_rows(size_t count, int first, int top, int bottom, F f) {
    int ry = top;
    for (size_t i = static_cast<size_t>(std::max(first, 0)); i < count; ++i) {
        // A row is shown only if its full 20 pixels fit. With top 0 and bottom 119 the walk stops
        // at y 100 after 5 rows; with bottom 120 that row still fits and makes 6, which agrees
        // with h / 20.
        if (ry >= bottom - 19) break;
        f(i, ry);
        ry += 20;
    }
}

// A selectable list of a kind with its scroll bar along the right edge.
template <class L>
std::shared_ptr<L> make_list(const TguiRef& parent, int kind, int x, int y, int w, int h, int multiSel) {
    auto l = gui_make<L>(parent, kind, 0);
    l->x = x;
    l->y = y;
    l->w = w;
    l->h = h;
    l->multiSel = multiSel;
    l->allowSelect = 1;
    // The bar is a widget of the same parent, laid over the last 16 pixels of the list. The mouse
    // tests on rows use w - 18 and so stay clear of it.
    l->vscr = list_bar(parent, x + w - 16, y, h);
    return l;
}

}  // namespace

// ------------------------------------------------------------ plain list

std::shared_ptr<Tgui_list> Tgui_list::Create(const TguiRef& parent, int x, int y, int w, int h, int multiSel) {
    return make_list<Tgui_list>(parent, 10, x, y, w, h, multiSel);
}

// The list's height, the bar's height and the page size must change together, or the rows drawn
// and the page scrolled would differ. The scroll position stays as it was.
void Tgui_list::updateHeight(int nh) {
    h = nh;
    vscr->h = nh;
    vscr->scrv = nh / 20;
}

// Goes through row_texts, so it also works for a styled list, whose own `list` is empty.
void Tgui_list::centersel() { center_on(*vscr, row_texts(), sel); }
int Tgui_list::selid() const { return sel_index(row_texts(), sel); }

void Tgui_list::selecttext(StringView text) {
    const auto rows = row_texts();
    const int i = index_of(rows, text);
    // An unknown text leaves the mark "-1", which is not empty: selid then gives -1 unless a row
    // reads just that, and centersel scrolls to the end of the list.
    sel = i >= 0 ? rows[static_cast<size_t>(i)] : String(u"-1");
}

void Tgui_list::addSelectionRange(StringView text) {
    if (selList.empty()) {
        selList.emplace_back(text);
        return;
    }
    const auto rows = row_texts();
    // The anchor is the topmost selected row, not the one clicked first. With rows 2 and 5
    // selected, a shift click on row 7 starts from 2 and adds 3, 4, 6 and 7.
    int a = -1;
    for (size_t i = 0; i < rows.size() && a < 0; ++i)
        if (in_list(selList, rows[i])) a = static_cast<int>(i);
    const int b = index_of(rows, text);
    // If none of the selected texts is still a row, or the clicked text isn't one, the selection
    // stays unchanged.
    if (a < 0 || b < 0) return;
    for (int i = std::min(a, b); i <= std::max(a, b); ++i)
        if (!in_list(selList, rows[static_cast<size_t>(i)])) selList.insert(selList.begin(), rows[static_cast<size_t>(i)]);
}

// Handles the mouse as well as the drawing, so a list that isn't drawn takes no clicks. Clearing
// lastClick first keeps a click from an earlier frame from being seen again.
void Tgui_list::draw() {
    lastClick.clear();
    // One copy of the texts serves the whole pass. The index given to draw_row counts in these
    // rows, so an override of row_texts must keep the order of the data that its draw_row reads.
    const auto rows = row_texts();
    const int X = sx(), Y = sy();
    walk_rows(rows.size(), vscr->scr, Y, Y + h, [&](size_t i, int ry) {
        const String& row = rows[i];
        const bool selected = allowSelect == 1 && (multiSel ? in_list(selList, row) : row == sel);
        const bool hovered = gui_active == 1 && gui_mouse_in(X, ry, w - 18, 19);
        draw_row(i, X, ry, hovered, selected);
        if (!hovered || !(in_mhit[1] || in_mhit[2])) return;
        lastClick = row;
        if (multiSel) {
            // In multi-select mode the selection lives in selList alone, and no gui_event is
            // raised; the clicked row can be read from lastClick.
            sel.clear();
            if (in_ctrl) {
                auto at = std::find(selList.begin(), selList.end(), row);
                if (at != selList.end()) selList.erase(at);
                else selList.insert(selList.begin(), row);
            } else if (in_shift) {
                addSelectionRange(row);
            } else {
                selList.assign(1, row);
            }
        } else {
            sel = row;
            // The event is 1 for mouse button 1 and 11 for button 2. If both were hit in the same
            // frame, button 1 wins.
            gui_event = in_mhit[1] ? 1 : 11;
        }
        gui_setfocus(shared_from_this());
    });
}

// ----------------------------------------------------------- styled list

void Tgui_slist_entry::addText(StringView text, int al, int cr, int cg, int cb) {
    // A sixth text is reported on the console and dropped, and the five stored ones stay as they
    // are.
    if (insertIndex >= 5) {
        con(u"\u00A9255000000ERROR: Adding more texts to Tgui_slist_entry than possible (max 5)");
        return;
    }
    const size_t i = static_cast<size_t>(insertIndex++);
    txt[i] = String(text);
    align[i] = al;
    r[i] = cr;
    g[i] = cg;
    b[i] = cb;
}

// Works on slot insertIndex - 1, so it must follow the addText it is meant for. On an entry
// without texts it does nothing.
void Tgui_slist_entry::tintTeamColor(const Tpl& player) {
    if (insertIndex <= 0) return;
    const auto c = getTeamColor(player.team);
    const size_t i = static_cast<size_t>(insertIndex - 1);
    r[i] = c[0];
    g[i] = c[1];
    b[i] = c[2];
}

void Tgui_slist_entry::draw(bool, bool, int x, int y, int, int) {
    for (int i = 0; i < insertIndex; ++i) {
        SetColor(r[static_cast<size_t>(i)], g[static_cast<size_t>(i)], b[static_cast<size_t>(i)]);
        DrawText(txt[static_cast<size_t>(i)], static_cast<float>(x + 4), static_cast<float>(y + 2));
    }
}

std::shared_ptr<Tgui_slist> Tgui_slist::Create(const TguiRef& parent, int x, int y, int w, int h, int multiSel) {
    return make_list<Tgui_slist>(parent, 33, x, y, w, h, multiSel);
}

// The entry returned is the one held by the list, so texts can still be added to it afterwards. It
// goes to the end; nothing is sorted here.
std::shared_ptr<Tgui_slist_entry> Tgui_slist::add(StringView plain) {
    auto e = std::make_shared<Tgui_slist_entry>();
    e->plain = String(plain);
    entries.push_back(e);
    return e;
}

std::vector<String> Tgui_slist::row_texts() const {
    std::vector<String> out;
    out.reserve(entries.size());
    for (const auto& e : entries) out.push_back(e->plain);
    return out;
}

void Tgui_slist::draw_row(size_t i, int x, int y, bool hovered, bool selected) {
    // The parent may be gone, in which case the entry is drawn with an alpha of 0.
    const auto p = par();
    entries[i]->draw(hovered, selected, x, y, w, p ? p->blendin : 0);
}

// ----------------------------------------------------------- column list

std::shared_ptr<Tgui_alist> Tgui_alist::Create(const TguiRef& parent, int x, int y, int w, int h,
                                               const std::vector<int>& offsets) {
    auto l = gui_make<Tgui_alist>(parent, 28, 0);
    l->x = x;
    l->y = y;
    l->w = w;
    l->h = h;
    l->offset = offsets;
    l->vscr = list_bar(parent, x + w - 16, y, h);
    return l;
}

void Tgui_alist::centersel() { center_on(*vscr, list, sel); }
int Tgui_alist::selid() const { return sel_index(list, sel); }

void Tgui_alist::draw() {
    const int X = sx(), Y = sy();
    walk_rows(list.size(), vscr->scr, Y, Y + h, [&](size_t i, int ry) {
        const String& row = list[i];
        // A row that starts with a colon is a heading: it is drawn without the colon and returns
        // before the mouse test, so it can't be selected.
        if (starts_with(row, u":")) {
            DrawText(mid(row, 1), static_cast<float>(X + 4), static_cast<float>(ry + 2));
            return;
        }
        // With offsets 0 and 120, a row of two columns puts the first at X and the second at X +
        // 120. Columns beyond the given offsets fall back to X.
        const auto cols = split(row, u"\u00A6");
        for (size_t c = 0; c < cols.size(); ++c)
            DrawText(cols[c], static_cast<float>(X + (c < offset.size() ? offset[c] : 0)), static_cast<float>(ry + 2));
        if (gui_active != 1 || !gui_mouse_in(X, ry, w - 18, 19)) return;
        if (in_mhit[1] || in_mhit[2]) {
            // Keeps the whole row with its separators, since selid and centersel compare against
            // the unsplit text.
            sel = row;
            gui_event = in_mhit[1] ? 1 : 11;
            gui_setfocus(shared_from_this());
        }
    });
}

// --------------------------------------------------------- drop-down list

std::shared_ptr<Tgui_clist> Tgui_clist::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto l = std::make_shared<Tgui_clist>();
    // List and bar both go into coverchilds, so clearing that one container closes the two
    // together.
    Tgui::coverchilds.add(l);
    Tgui_tab::AddToActiveTab(l);
    l->typ = 27;
    l->parent = parent;
    l->visible = 1;
    l->x = x;
    l->y = y;
    l->w = w;
    l->h = h;
    // The bar lies among the pop-ups too, placed in screen pixels like the
    // list: it takes no window.
    l->vscr = std::make_shared<Tgui_vscr>();
    l->vscr->typ = 15;
    l->vscr->active = 1;
    l->vscr->visible = 1;
    l->vscr->x = x + w - 16;
    l->vscr->y = y;
    l->vscr->w = 16;
    l->vscr->h = h;
    l->vscr->scrv = h / 20;
    Tgui::coverchilds.add(l->vscr);
    return l;
}

void Tgui_clist::centersel() { center_on(*vscr, list, sel); }
int Tgui_clist::selid() const { return sel_index(list, sel); }

void Tgui_clist::draw() {
    // The list lies in screen pixels: its parent is the combo box.
    const int X = x, Y = y;
    bool chosen = false;
    walk_rows(list.size(), vscr->scr, Y, Y + h, [&](size_t i, int ry) {
        if (i < img.size() && img[i]) DrawImage(img[i].get(), static_cast<float>(X + 2), static_cast<float>(ry),
                                                i < imgFrame.size() ? imgFrame[i] : 0);
        DrawText(list[i], static_cast<float>(X + 4), static_cast<float>(ry + 2));
        // A status of -1 makes a row that is shown but can't be chosen; rows past the end of
        // `status` can be. Once a row is chosen, the rest are only drawn.
        if (chosen || (i < status.size() && status[i] == -1)) return;
        if (!in_mhit[1] || !gui_mouse_in(X, ry, w - 18, 19)) return;
        chosen = true;
        auto owner = par();
        if (owner) owner->title = list[i];
        // The title is set for whatever owner there is. Only a combo box with raw values also gets
        // setViaLabel, to bring its value in line with the label.
        if (auto combo = std::dynamic_pointer_cast<Tgui_combo>(owner); combo && !combo->raw.empty())
            combo->setViaLabel(list[i]);
        gui_event = 1;
        gui_setfocus(owner);
    });
    if (chosen) {
        // Closing waits until the walk is over, because the rows are still being read from this
        // list during it.
        Tgui::coverchilds.clear();
        flushinput();
        return;
    }
    // A click of button 1 on the bar keeps the list open for scrolling. Any other click closes it,
    // even one on a row that can't be chosen.
    if (in_mhit[1] && gui_mouse_in(X + w - 16, Y, 16, h)) return;
    if (in_mhit[1] || in_mhit[2]) {
        Tgui::coverchilds.clear();
        flushinput();
    }
}

// ------------------------------------------------------------ player list

std::shared_ptr<Tgui_plist> Tgui_plist::Create(const TguiRef& parent, int x, int y, int w, int h) {
    auto l = gui_make<Tgui_plist>(parent, 23, 0);
    l->x = x;
    l->y = y;
    l->w = w;
    l->h = h;
    // The top 20 pixels stay free of rows, so the bar starts below them, as the row walk in draw
    // does.
    l->vscr = Tgui_vscr::Create(parent, x + w - 16, y + 20, h - 20);
    l->vscr->scrv = h / 20;
    return l;
}

void Tgui_plist::draw() {
    // The copy gives the players an index for scrolling and keeps each of them alive until the
    // drawing is done.
    std::vector<std::shared_ptr<Tpl>> players(Tpl::list.begin(), Tpl::list.end());
    vscr->maxscr = static_cast<int>(players.size());
    const int X = sx(), Y = sy();
    walk_rows(players.size(), vscr->scr, Y + 20, Y + h, [&](size_t i, int ry) {
        const auto& p = players[i];
        String text = u"#" + str(p->id);
        // The address of a live connection comes first; without one the player's own ip and port
        // are used, and if both are 0 the address is left out.
        if (p->con) text += u" " + ip_to_dotted(p->con->ip) + u":" + str(static_cast<int>(p->con->port));
        else if (p->ip != 0 || p->port != 0) text += u" " + ip_to_dotted(p->ip) + u":" + str(static_cast<int>(p->port));
        if (p->korbid > 0) text += u" #" + str(p->korbid);
        DrawText(text, static_cast<float>(X + 4), static_cast<float>(ry + 2));
        if (gui_active != 1 || !gui_mouse_in(X, ry, w - 18, 19) || !(in_mhit[1] || in_mhit[2])) return;
        // Holds the player's id and not the row, so the selection stays right when players join or
        // leave.
        sel = p->id;
        gui_event = in_mhit[1] ? 1 : 11;
        gui_setfocus(shared_from_this());
    });
}

// ------------------------------------------------------------ tile picker

std::shared_ptr<Tgui_tilelist> Tgui_tilelist::Create(const TguiRef& parent, int x, int y, int columns, int rows) {
    auto l = gui_make<Tgui_tilelist>(parent, 19, 0);
    l->x = x;
    l->y = y;
    // 10 columns give a width of 268, and draw gets the columns back as (268 - 18) / 25 = 10. Both
    // formulas must change together.
    l->w = columns * 25 + 18;
    l->h = rows * 25 + 2;
    l->data = std::make_shared<Tmap_d>();
    l->vscr = Tgui_vscr::Create(parent, x + columns * 25 + 1, y, rows * 25 + 2);
    l->vscr->scrv = rows;
    return l;
}

// Takes a number of tile rows, not pixels: 4 rows make a height of 102.
void Tgui_tilelist::updateHeight(int rows) {
    h = rows * 25 + 2;
    vscr->h = h;
    vscr->scrv = rows;
}

void Tgui_tilelist::draw() {
    const int columns = (w - 18) / 25;
    vscr->maxscr = columns > 0 ? map_tls_c / columns + 2 : 2;
    if (w <= 42 || columns <= 0) return;
    const int X = sx(), Y = sy();
    // The bar scrolls by whole rows of tiles: at position 3 with 10 columns the first tile is 30.
    // Tile numbers run up to and including map_tls_c.
    int tile = std::max(vscr->scr, 0) * columns;
    for (int ry = Y + 1; tile <= map_tls_c && ry < Y + h - 24; ry += 25) {
        for (int c = 1; c <= columns && tile <= map_tls_c; ++c, ++tile) {
            const int cx = X + 1 + 25 * (c - 1);
            if (gui_active != 1 || !gui_mouse_in(cx, ry, 25, 25)) continue;
            gui_ttover = 1;
            gui_tt = l[544] + u" #" + str(tile);
            if (map_tls_mode.valid(tile) && map_tls_mode[tile] != 0) gui_tt += u", " + map_tls_modename(map_tls_mode[tile]);
            gui_ttx = in_mx + 5;
            gui_tty = in_my + 5;
            if (in_mhit[1]) {
                sel = tile;
                // A newly picked tile starts without the modifier of the one before.
                modifier = 0;
                gui_event = 1;
                gui_setfocus(shared_from_this());
            }
        }
    }
}

// -------------------------------------------------------- key-binding list

std::shared_ptr<Tgui_keys> Tgui_keys::Create(const TguiRef& parent, int x, int y) {
    auto l = gui_make<Tgui_keys>(parent, 12, 0);
    l->x = x;
    l->y = y;
    l->vscr = Tgui_vscr::Create(parent, x + 232, y, 342);
    l->vscr->scrv = 17;
    l->vscr->maxscr = static_cast<int>(set_ctrl_info.size());
    return l;
}

void Tgui_keys::draw() {
    const int X = sx(), Y = sy();
    // Texts and bindings are separate arrays read by the same index, so the walk ends with the
    // shorter one.
    const size_t rows = std::min(set_ctrl_bind.size(), set_ctrl_info.size());
    int ry = Y;
    for (size_t i = static_cast<size_t>(std::max(vscr->scr, 0)); i < rows && ry <= Y + 334; ++i, ry += 20) {
        // A blank entry still takes up its 20 pixels and so leaves a gap between groups.
        if (set_ctrl_bind[i] == u"blank") continue;
        const int key = i < set_ctrl_key.size() ? set_ctrl_key[i] : 0;
        DrawText(set_ctrl_info[i], static_cast<float>(X + 4), static_cast<float>(ry + 2));
        if (key > 0 && key < kKeyCodes) DrawText(keyname[static_cast<size_t>(key)], static_cast<float>(X + 150),
                                                 static_cast<float>(ry + 2));
        if (gui_active == 1 && in_mhit[1] && static_cast<int>(i) != keylisten && gui_mouse_in(X, ry, 233, 19)) {
            keylisten = static_cast<int>(i);
            // getkey runs further down in this same frame. Without the flush it would take the
            // click that chose the row as the new binding.
            flushinput();
        }
    }
    if (keylisten >= 0) {
        gui_keylisten = 3;
        gui_scroll.reset();
        // The bar rests while a key is awaited, because the mouse wheel can itself be bound.
        vscr->active = 0;
        getkey();
    } else {
        vscr->active = 1;
    }
}

void Tgui_keys::getkey() {
    if (in_esc) {
        keylisten = -1;
        flushinput();
        return;
    }
    // Later checks overwrite earlier ones: the wheel beats the mouse buttons, and enter beats them
    // all. The keyboard is scanned from code 4 only if none of them was hit, since 1 to 3 are the
    // mouse buttons.
    int code = 0;
    for (int b = 1; b <= 3; ++b)
        if (in_mhit[b]) code = b;
    if (in_mscroll > 0) code = 291;
    else if (in_mscroll < 0) code = 290;
    if (in_conkey) code = 220;
    if (in_enter) code = 13;
    if (code == 0)
        for (int k = 4; k < kKeyCodes && code == 0; ++k)
            if (KeyHit(k)) code = k;
    if (code == 0) return;
    // A code serves one action at a time, so it is first taken from every action that has it.
    // Doing this after the store below would wipe the new binding too.
    for (auto& k : set_ctrl_key)
        if (k == code) k = 0;
    if (keylisten >= 0 && static_cast<size_t>(keylisten) < set_ctrl_key.size())
        set_ctrl_key[static_cast<size_t>(keylisten)] = code;
    keylisten = -1;
    flushinput();
}

}  // namespace zk
