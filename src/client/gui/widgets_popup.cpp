// Scroll bars, tab strips, combo boxes and context menus.
#include <algorithm>

#include "client/gui/input.h"
#include "client/gui/lists.h"
#include "client/gui/widgets.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/declared_media.h"
#include "core/frameclock.h"

namespace zk {

// ----------------------------------------------------------- scroll bars

std::shared_ptr<Tgui_vscr> Tgui_vscr::Create(const TguiRef& parent, int x, int y, int h) {
    auto s = gui_make<Tgui_vscr>(parent, 15, 1);
    s->x = x;
    s->y = y;
    s->w = 16;
    s->h = h;
    return s;
}

void Tgui_vscr::clamp() {
    if (scr < 0) scr = 0;
    if (scr > maxscr - scrv) scr = maxscr - scrv;
}

namespace {

int thumb_length(int scrv, int maxscr, int track) {
    // Content that fits fills the track apart from 4 pixels. This return also keeps an empty list,
    // with maxscr 0, away from the division below. Otherwise a track of 104 showing 10 of 40 rows
    // gives a thumb of 25, and long lists stop shrinking it at 12.
    if (scrv >= maxscr) return track - 4;
    int t = static_cast<int>(static_cast<float>(scrv) / static_cast<float>(maxscr) * static_cast<float>(track - 4));
    if (t >= track - 3) t = track - 4;
    return std::max(t, 12);
}

// Where a drag puts the thumb's middle, 0 .. 1 along the track.
float drag_position(int mouse, int start, int thumb, int track) {
    const int room = track - thumb;
    // A thumb as long as the track has nowhere to go, and dividing by that room must be avoided.
    // For a track of 104 at 0, a thumb of 25 and the mouse at 57, the result is 44 / 79, about
    // 0.56; with 30 hidden rows the caller then scrolls to row 16.
    if (room <= 0) return 0;
    const float p = static_cast<float>(static_cast<int>(mouse - (start + thumb / 2.0f))) / static_cast<float>(room);
    return std::clamp(p, 0.0f, 1.0f);
}

}  // namespace

void Tgui_vscr::draw() {
    // The content size may have changed since the last frame, so scr is brought into range before
    // it is used.
    clamp();
    // Active bars overwrite each other here as they are drawn, so the wheel goes to the last one.
    if (gui_active == 1 && active == 1) gui_scroll = std::static_pointer_cast<Tgui_vscr>(shared_from_this());
    const int X = sx(), Y = sy();
    const int thumb = thumb_length(scrv, maxscr, h);
    const bool hovered = gui_active == 1 && active == 1 && gui_mouse_in(X, Y, 16, h);
    // Event 6 together with the focus marks a drag in progress, which lets the thumb follow the
    // mouse after it has left the bar.
    const bool dragging = gui_event == 6 && gui_focus.get() == this;
    if ((hovered || dragging) && in_mdown[1]) {
        scr = static_cast<int>(static_cast<float>(maxscr - scrv) * drag_position(in_my, Y, thumb, h));
        clamp();
        gui_event = 6;
        gui_setfocus(shared_from_this());
    }
    DrawRect(static_cast<float>(X), static_cast<float>(Y), 16, static_cast<float>(h));
}

std::shared_ptr<Tgui_hscr> Tgui_hscr::Create(const TguiRef& parent, int x, int y, int w) {
    auto s = gui_make<Tgui_hscr>(parent, 16, 1);
    s->x = x;
    s->y = y;
    s->w = w;
    s->h = 16;
    return s;
}

void Tgui_hscr::draw() {
    if (scr < 0) scr = 0;
    if (scr > maxscr - scrv) scr = maxscr - scrv;
    const int X = sx(), Y = sy();
    const int thumb = thumb_length(scrv, maxscr, w);
    const bool hovered = gui_active == 1 && active == 1 && gui_mouse_in(X, Y, w, 16);
    // Horizontal bars use event 7, so a drag here is not mistaken for one on a vertical bar.
    const bool dragging = gui_event == 7 && gui_focus.get() == this;
    if ((hovered || dragging) && in_mdown[1]) {
        scr = static_cast<int>(static_cast<float>(maxscr - scrv) * drag_position(in_mx, X, thumb, w));
        if (scr < 0) scr = 0;
        if (scr > maxscr - scrv) scr = maxscr - scrv;
        gui_event = 7;
        gui_setfocus(shared_from_this());
        if (showToolTip) {
            gui_ttover = 1;
            // Setting the rest counter directly stands in for the frames the mouse would have to
            // rest, and mode 100 keeps the text up while the drag moves the mouse.
            gui_ttt = 21;
            gui_ttmode = 100;
            gui_tt = str(scr);
            gui_ttx = in_mx + 15;
            gui_tty = in_my + 5;
        }
    }
    DrawRect(static_cast<float>(X), static_cast<float>(Y), static_cast<float>(w), 16);
}

// ------------------------------------------------------------ tab strips

std::shared_ptr<Tgui_tab> Tgui_tab::Create(const TguiRef& parent, const std::vector<String>& titles, int x, int y) {
    auto t = gui_make<Tgui_tab>(parent, 8, 0);
    t->tab = titles;
    // There must be one page per title, because AddToActiveTab checks its index against the titles
    // and then uses it on the pages.
    t->tabItems.assign(titles.size(), {});
    t->x = x;
    t->y = y;
    return t;
}

// Widgets on page n become visible and those on the other pages hidden; an n that matches no page
// hides them all. Neither sel nor widgets outside the pages are touched.
void Tgui_tab::showTab(int n) {
    for (size_t page = 0; page < tabItems.size(); ++page)
        for (const auto& w : tabItems[page]) w->visible = static_cast<int>(page) == n ? 1 : 0;
}

// Widgets created from here on also join this page, until ClearTab or another SetTab. The static
// reference keeps the strip alive meanwhile.
void Tgui_tab::SetTab(const std::shared_ptr<Tgui_tab>& strip, int index) {
    activeTab = strip;
    activeTabIndex = index;
}

void Tgui_tab::ClearTab() { activeTab.reset(); }

void Tgui_tab::AddToActiveTab(const TguiRef& widget) {
    // Without an active strip, or with an index outside its titles, the widget simply joins no
    // page.
    if (!activeTab || activeTabIndex < 0 || activeTabIndex >= static_cast<int>(activeTab->tab.size())) return;
    activeTab->tabItems[static_cast<size_t>(activeTabIndex)].push_back(widget);
}

void Tgui_tab::draw() {
    const auto p = par();
    const int space = (p ? p->w : 0) - x - 16;
    int total = 0;
    for (const auto& t : tab) total += TextWidth(t);
    float factor = 1.0f;
    const int count = static_cast<int>(tab.size());
    // Titles are squeezed once they and their 12 pixel gaps exceed the space. Three titles of 300
    // pixels together in a space of 236 give (236 - 36) / 300, about 0.67. The floor of 0.25 also
    // covers a space too small for the gaps.
    if (total > 0 && total + 12 * count > space)
        factor = std::max(0.25f, static_cast<float>(space - 12 * count) / static_cast<float>(total));
    float tx = static_cast<float>(sx() + 10);
    for (int i = 0; i < count; ++i) {
        const float tw = TextWidth(tab[static_cast<size_t>(i)]) * factor;
        // The hit area begins 8 pixels before the title and ends with it. A title at 100 with
        // width 40 reacts from 92 to 140, and the next one starts at 152 and reacts from 144.
        const int left = static_cast<int>(tx) - 8;
        const bool hovered = gui_active == 1 && gui_mouse_in(left, sy(), static_cast<int>(tx + tw) - left, 20);
        if (hovered && factor < 0.95f) {
            gui_ttover = 1;
            gui_tt = tab[static_cast<size_t>(i)];
            gui_ttx = in_mx + 15;
            gui_tty = in_my + 5;
        }
        if (hovered && in_mhit[1]) {
            gui_event = 1;
            gui_setfocus(shared_from_this());
            // Clicking changes sel but not which widgets are visible; that takes a call to
            // showTab.
            sel = i;
            if (set_menusfx == 1) play(sfx_hud_moveselect, 0, 1.0f);
        }
        DrawText(tab[static_cast<size_t>(i)], tx, static_cast<float>(sy()));
        tx += tw + 12;
    }
}

// ------------------------------------------------------------ combo boxes

std::shared_ptr<Tgui_combo> Tgui_combo::Create(const TguiRef& parent, const std::vector<String>& labels, int x,
                                               int y, int w) {
    auto c = gui_make<Tgui_combo>(parent, 26, 1);
    c->combo = labels;
    c->x = x;
    c->y = y;
    c->w = w;
    c->h = 20;
    return c;
}

// Just the labels and the box change. The title, raw values, status and icons stay, so a caller
// with different labels has to renew them too.
void Tgui_combo::reset(const std::vector<String>& labels, int nx, int ny, int nw) {
    combo = labels;
    x = nx;
    y = ny;
    w = nw;
    visible = 1;
}

int Tgui_combo::selid() const {
    // An empty title means nothing is chosen, even if the list has an empty label. With duplicate
    // labels the first match is returned.
    if (title.empty()) return -1;
    for (size_t i = 0; i < combo.size(); ++i)
        if (combo[i] == title) return static_cast<int>(i);
    return -1;
}

void Tgui_combo::setid(int i) {
    // An index out of range leaves the shown title alone, while selectedIndex still goes back to
    // 0.
    selectedIndex = 0;
    if (i >= 0 && i < static_cast<int>(combo.size())) {
        title = combo[static_cast<size_t>(i)];
        selectedIndex = i;
    }
}

void Tgui_combo::setViaLabel(StringView label) {
    selectedIndex = 0;
    for (size_t i = 0; i < combo.size(); ++i)
        if (combo[i] == label) {
            title = combo[i];
            selectedIndex = static_cast<int>(i);
            return;
        }
}

void Tgui_combo::setViaRaw(StringView value) {
    selectedIndex = 0;
    // Raw values match labels by position, so they are ignored unless both lists have the same
    // length.
    if (raw.empty() || raw.size() != combo.size()) return;
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == value) {
            title = combo[i];
            selectedIndex = static_cast<int>(i);
            return;
        }
}

String Tgui_combo::getRaw() const {
    if (!raw.empty() && raw.size() == combo.size())
        for (size_t i = 0; i < combo.size(); ++i)
            if (combo[i] == title) return raw[i];
    // Without usable raw values, or when the title is not among the labels, the title itself is
    // the value.
    return title;
}

void Tgui_combo::setStatus(int i, int value) {
    // The status list gets its size on the first call, so labels have to be set before it. Later
    // calls ignore indexes beyond that size.
    if (status.empty()) status.assign(combo.size(), 0);
    if (i >= 0 && i < static_cast<int>(status.size())) status[static_cast<size_t>(i)] = value;
}

void Tgui_combo::openContextMenu() {
    const int Y = sy();
    const int below = scrh - (Y + 30);
    int height = static_cast<int>(combo.size()) * 20;
    int offset;
    // The list opens below the box if it fits, else above, else on the roomier side, cut to whole
    // rows of 20. With scrh 600 and the box at 300, 270 pixels remain below: 14 entries need 280
    // and open above, while 20 entries need 400 and are cut to 280 above.
    if (height <= below + 5) {
        offset = 20;
    } else if (height <= Y + 5) {
        offset = -height;
    } else if (Y < below) {
        height = std::max(0, (below - 5) / 20 * 20);
        offset = 20;
    } else {
        height = std::max(0, (Y - 5) / 20 * 20);
        offset = -height;
    }
    auto list = Tgui_clist::Create(shared_from_this(), sx(), Y + offset, w, height);
    list->list = combo;
    list->status = status;
    list->img = img;
    list->imgFrame = imgFrame;
    list->vscr->maxscr = static_cast<int>(combo.size());
    list->sel = title;
    list->centersel();
    gui_event = 5;
    gui_setfocus(shared_from_this());
    if (set_menusfx == 1) play(sfx_hud_moveselect, 0, 1.0f);
    if (set_menugfx > 0) Tgui_fx::Create(list, 1, 0, 0);
}

void Tgui_combo::draw() {
    const bool hovered = gui_active == 1 && active == 1 && gui_mouse_in(sx(), sy(), w, h);
    if (hovered && in_mhit[1] && !combo.empty()) openContextMenu();
    // Opening the list gives the combo box the focus, so this test keeps its tooltip from showing
    // over the open list.
    if (hovered && gui_focus.get() != this && !title.empty()) {
        gui_ttover = 1;
        gui_tt = title;
        gui_ttx = in_mx + 15;
        gui_tty = in_my + 5;
    }
    DrawText(title, static_cast<float>(sx() + 4), static_cast<float>(sy() + 3));
    // Icons are used only when there is one slot per label. A slot may be empty, and an icon
    // without a frame entry uses frame 0.
    if (img.size() == combo.size() && selectedIndex >= 0 && selectedIndex < static_cast<int>(img.size()) &&
        img[static_cast<size_t>(selectedIndex)]) {
        const int frame = selectedIndex < static_cast<int>(imgFrame.size()) ? imgFrame[static_cast<size_t>(selectedIndex)] : 0;
        DrawImage(img[static_cast<size_t>(selectedIndex)].get(), static_cast<float>(sx() + w - 20),
                  static_cast<float>(sy()), frame);
    }
}

// ---------------------------------------------------------- context menus

std::shared_ptr<Tgui_cm> Tgui_cm::Create(const TguiRef& parent, int x, int y, const std::vector<String>& entries) {
    auto m = std::make_shared<Tgui_cm>();
    // The menu goes into the pop-up list instead of the parent's children, which is why it is set
    // up by hand and not through gui_make. Its x and y are screen pixels, not offsets from a
    // window.
    coverchilds.add(m);
    Tgui_tab::AddToActiveTab(m);
    m->typ = 24;
    m->parent = parent;
    m->visible = 1;
    m->button = entries;
    // These keep the point that was asked for, before the menu is moved to fit the screen.
    cmx = x;
    cmy = y;
    int width = 100, height = 6;
    for (const auto& e : entries) {
        width = std::max(width, TextWidth(e) + 10);
        // Two labels and a separator give 6 + 18 + 5 + 18 = 47. The steps must match those in
        // draw, or the frame and the rows drift apart.
        height += e.empty() ? 5 : 18;
    }
    m->w = width;
    m->h = height;
    m->x = std::max(x, 5);
    // A menu 120 wide asked for at 700 with set_cw 800 would end past the margin, so it moves left
    // to 675.
    if (m->x + width + 5 >= set_cw) m->x = set_cw - width - 5;
    m->y = std::max(y, 5);
    if (m->y + height + 5 >= set_ch) m->y = set_ch - height - 5;
    return m;
}

std::shared_ptr<Tgui_cm> Tgui_cm::getcm() {
    // Open drop-down lists share this list, so the kind code picks out the menu. Kind codes can
    // repeat, hence the checked cast, which gives null for another class.
    for (const auto& c : coverchilds)
        if (c->typ == 24) return std::dynamic_pointer_cast<Tgui_cm>(c);
    return nullptr;
}

void Tgui_cm::draw() {
    int row = y + 3;
    bool chosen = false;
    for (const auto& e : button) {
        if (e.empty()) {
            row += 5;
            continue;
        }
        if (!chosen && in_mhit[1] && gui_mouse_in(x, row, w, 17)) {
            gui_data = e;
            gui_event = 10;
            chosen = true;
        }
        DrawText(e, static_cast<float>(x + 4), static_cast<float>(row));
        row += 18;
    }
    // A left or right click closes the menu even when it hits no entry, and clears every other
    // pop-up with it. The list may hold the last reference to this menu, so no member may be used
    // after the clear. The chosen text and event 10 live in globals and outlast it.
    if (chosen || in_mhit[1] || in_mhit[2]) {
        coverchilds.clear();
        flushinput();
    }
}

}  // namespace zk
