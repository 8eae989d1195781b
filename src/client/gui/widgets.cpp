// The widget base, windows, focus and the frame's GUI steps.
#include "client/gui/widgets.h"

#include <algorithm>

#include "client/gui/above.h"
#include "client/gui/console_window.h"
#include "client/gui/gui.h"
#include "client/gui/input.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/state.h"
#include "game/above.h"

namespace zk {

// Adds the parent's own x, not its sx(), so only one level of nesting counts: a widget at 20 in a
// window at 100 is at 120. Without a parent, x is already the screen position.
int Tgui::sx() const {
    auto p = par();
    return (p ? p->x : 0) + x;
}

int Tgui::sy() const {
    auto p = par();
    return (p ? p->y : 0) + y;
}

void gui_attach(const TguiRef& parent, const TguiRef& widget, int typ, int active) {
    if (parent && parent->childs) parent->childs->add(widget);
    Tgui_tab::AddToActiveTab(widget);
    widget->typ = typ;
    widget->parent = parent;
    widget->visible = 1;
    // Only ever switches on; with 0 the widget keeps the value it was made with.
    if (active) widget->active = 1;
}

// Both edges count: x 10 with w 20 covers 10 to 30, so two widgets that share an edge are both hit
// on it.
bool gui_mouse_in(int x, int y, int w, int h) { return in_mx >= x && in_mx <= x + w && in_my >= y && in_my <= y + h; }

// Counts calls, not time: about 10 calls to reach the full 0.3 and about 30 to fade out again.
void gui_hover_fade(Tgui& widget, bool hovered) {
    if (hovered) widget.overblend = std::min(0.3f, widget.overblend + 0.03f);
    else widget.overblend = std::max(0.0f, widget.overblend - 0.01f);
}

// The old focus stays readable in gui_prevfocus, which is how an input knows that it was being
// edited. A second release in a row would replace it with null.
void gui_release_focus() {
    gui_prevfocus = gui_focus;
    gui_focus.reset();
}

void gui_setfocus(const TguiRef& widget) {
    gui_prevfocus = gui_focus;
    gui_focus = widget;
}

// The previous focus counts only while nothing has the focus, which covers the gap between a
// release in gui_input() and the widget taking the focus again.
int gui_focus_input() {
    if (gui_focus) return gui_focus->typ == 5 ? 1 : 0;
    return gui_prevfocus && gui_prevfocus->typ == 5 ? 1 : 0;
}

// Clears presses and mouse buttons, but not the held arrows in_left_down and in_right_down that
// the text input repeats on.
void gui_flushinput() {
    in_mhit.fill(0);
    in_mdown.fill(0);
    in_mrelease.fill(0);
    in_enter = in_esc = in_del = in_left = in_right = in_up = in_down = in_home = in_end = in_conkey = 0;
    in_mscroll = 0;
    in_char = 0;
    gui_numkey = -1;
}

int gui_mouse_primary_down() { return in_mdown[1]; }
int gui_mouse_primary_clicks() { return in_mdownc[1]; }

void gui_color() {}
void gui_mcolor() {}

// ---------------------------------------------------------------- window

namespace {

// The end of the list is the front: it is drawn last and found by front(). Pass a pointer that
// does not live in the list, since remove() drops the list's own entry before the window is added
// again.
void to_end(const std::shared_ptr<Tgui_win>& w) {
    Tgui_win::wins.remove(w.get());
    Tgui_win::wins.add(w);
}

bool contains_mouse(const Tgui& w) { return gui_mouse_in(w.x, w.y, w.w, w.h); }

// Another window is the modal one.
bool blocked_by_modal(const Tgui_win* w) { return gui_forcefront && gui_forcefront.get() != w; }

// The focus leaves a window that is hidden: no child keeps its highlight and
// a focused child loses the focus.
void release_children(Tgui_win& w) {
    // A focus on the window itself stays, because only children have w as their parent.
    if (!gui_focus) return;
    for (const auto& c : *w.childs) c->overblend = 0;
    if (gui_focus->par().get() == &w) gui_release_focus();
}

std::shared_ptr<Tgui_win> self(Tgui_win& w) { return std::static_pointer_cast<Tgui_win>(w.shared_from_this()); }

}  // namespace

std::shared_ptr<Tgui_win> Tgui_win::Create(StringView title, int x, int y, int w, int h) {
    auto win = std::make_shared<Tgui_win>();
    win->typ = 1;
    win->title = String(title);
    win->x = x;
    win->y = y;
    win->w = w;
    win->h = h;
    win->xbutton = 1;
    win->moveable = 1;
    // Each window needs this list, even an empty one: AutoFit(), DrawChilds() and UpdateChilds()
    // walk it without a null check.
    win->childs = std::make_shared<TList<Tgui>>();
    wins.add(win);
    return win;
}

void Tgui_win::AutoFit() {
    for (const auto& c : *childs) c->AutoFit();
}

void Tgui_win::open(int forcefront, int quiet) {
    if (visible != 1) {
        visible = 1;
        activefade = 0;
    }
    // The cover children are shared by all windows, so whatever another window had open is closed
    // too.
    coverchilds.clear();
    // draw() counts this down to 0: at fpsfac 1 it takes 9 frames, 225 after the first and 15
    // after the eighth.
    if (set_menugfx > 0) blendin = 255;
    if (quiet == 0 && set_menusfx == 1) play(sfx_hud_moveselect, 0, 1.0f);
    auto me = self(*this);
    // While another window is modal, this one becomes visible but is not moved in front of it.
    if (!blocked_by_modal(this)) to_end(me);
    if (forcefront == 1) gui_forcefront = me;
}

void Tgui_win::close(int effect) {
    if (visible != 1) return;
    visible = 0;
    activefade = 0;
    coverchilds.clear();
    // A hidden window must not stay modal: activate() refuses to raise anything while
    // gui_forcefront is set.
    if (gui_forcefront.get() == this) gui_forcefront.reset();
    if (effect != 0 && !(gamepad_connected && hud_gamepad_page(*this))) {
        if (set_menugfx >= 1) Tgui_fx::Create(shared_from_this(), 0, 0, 0);
        if (set_menusfx == 1) play(sfx_hud_select, 0, 1.0f);
    }
    release_children(*this);
}

// Hides without effects or sounds, and drops the modal window and the focus whoever holds them.
void Tgui_win::closeall() {
    for (const auto& w : wins) {
        w->visible = 0;
        coverchilds.clear();
    }
    gui_forcefront.reset();
    gui_release_focus();
}

int Tgui_win::isAnyOpened() {
    for (const auto& w : wins)
        if (w->visible == 1) return 1;
    return 0;
}

void Tgui_win::tofront() {
    coverchilds.clear();
    if (!blocked_by_modal(this)) to_end(self(*this));
}

void Tgui_win::DrawChilds() {
    if (coverchilds.empty()) {
        for (const auto& c : *childs)
            if (c->visible == 1) c->draw();
        return;
    }
    // With gui_active 0 the ordinary children are still drawn but do not react to the mouse. The
    // cover children then come last, on top, and with gui_active 1.
    gui_active = 0;
    for (const auto& c : *childs)
        if (c->visible == 1) c->draw();
    gui_active = 1;
    for (const auto& c : coverchilds) c->draw();
}

void Tgui_win::UpdateChilds() {
    if (coverchilds.empty()) {
        for (const auto& c : *childs)
            if (c->visible == 1) c->update();
        return;
    }
    // The same switch as in DrawChilds(), so that covered children ignore the mouse while updating
    // too.
    gui_active = 0;
    for (const auto& c : *childs)
        if (c->visible == 1) c->update();
    gui_active = 1;
    for (const auto& c : coverchilds) c->update();
}

void Tgui_win::center(int minX, int minY) {
    // The minimum keeps the left edge reachable when the window is too wide: at scrw 850, w 900
    // gives 425 - 450 = -25, and minX 0 wins.
    x = std::max(minX, scrw / 2 - w / 2);
    y = std::max(minY, scrh / 2 - h / 2);
}

void Tgui_win::centerWithBorder() {
    x = set_cw / 2 - w / 2;
    y = set_ch / 2 - h / 2;
}

void Tgui_win::swap(const std::shared_ptr<Tgui_win>& other) {
    coverchilds.clear();
    visible = 0;
    // Must come before other->open(), which would otherwise see this window as the modal one and
    // not raise the other.
    if (gui_forcefront.get() == this) gui_forcefront.reset();
    release_children(*this);
    if (other) other->open(0, 1);
}

// The list runs from back to front, so the last visible window wins; null when none is visible.
std::shared_ptr<Tgui_win> Tgui_win::front() {
    std::shared_ptr<Tgui_win> f;
    for (const auto& w : wins)
        if (w->visible == 1) f = w;
    return f;
}

void Tgui_win::activate() {
    if (!in_mhit[1] || gui_forcefront) return;
    // Taken once, before the walk, so a window raised below is not skipped as the front one when
    // the walk meets it again.
    const auto front_window = front();
    // The raised window goes to the end of the list while it is walked; the
    // walk meets it there once more and raises it again, so that the focus
    // and the previous focus both hold it.
    for (auto it = wins.begin(); it != wins.end(); ++it) {
        // A copy, not a reference: it keeps the window alive while to_end() takes its entry out of
        // the list.
        const auto w = *it;
        if (w->visible != 1 || w == front_window || !contains_mouse(*w)) continue;
        // Only the topmost window under the mouse may be raised. With A, B and front window C, and
        // the mouse over A and B, A is covered by B and B is raised. A click inside the front
        // window raises nothing behind it.
        bool covered = false;
        auto later = it;
        for (++later; later != wins.end() && !covered; ++later)
            covered = (*later)->visible == 1 && contains_mouse(**later);
        if (covered) continue;
        gui_event = 3;
        gui_setfocus(w);
        // Remembers where the window was grabbed. For a window at 100 clicked at 130 this is 30;
        // when the mouse is at 150 during event 3, gui_input() puts the window at 120.
        gui_x = in_mx - w->x;
        gui_y = in_my - w->y;
        to_end(w);
        flushinput();
        coverchilds.clear();
    }
}

int Tgui_win::covers(int px, int py) {
    for (const auto& w : wins)
        if (w->visible == 1 && px >= w->x && px <= w->x + w->w && py >= w->y && py <= w->y + w->h) return 1;
    return 0;
}

// Gives the width a widget can grow to: up to 5 pixels before a neighbour of the same group in its
// row, or 16 before the window's right edge. 0 for a missing widget or a parent that is not a
// window.
int Tgui_win::GetAvailableWidth(const TguiRef& window, const TguiRef& widget) {
    if (!window || window->typ != 1 || !widget) return 0;
    if (window->childs) {
        const int wh = std::max(widget->h, 18);
        for (const auto& c : *window->childs) {
            if (c == widget || c->group != widget->group) continue;
            // Heights below 18 count as 18. A widget at x 20, y 50, h 20 with a neighbour at x
            // 200, y 52, h 10 passes (52 <= 55 and 75 >= 70) and gets 200 - 20 - 5 = 175. The
            // first match in child order decides.
            if (c->x > widget->x && c->y <= widget->y + 5 && c->y + std::max(c->h, 18) + 5 >= widget->y + wh)
                return c->x - widget->x - 5;
        }
    }
    return window->w - widget->x - 16;
}

void Tgui_win::draw() {
    // A gamepad page has no frame, close button or dragging; only its children run.
    if (gamepad_connected && hud_gamepad_page(*this)) {
        UpdateChilds();
        DrawChilds();
        return;
    }
    if (gui_active == 1) {
        if (blendin > 0) {
            blendin = std::max(0, static_cast<int>(blendin - 30 * fpsfac));
        } else {
            blendin = 0;
            // Once the opening fade is over, a window that has come back to the front climbs from
            // at lowest -100 to 0 in steps of 10. Positive blendin is the opening fade, negative
            // the inactive one.
            if (activefade < 0) {
                activefade = std::min(0, static_cast<int>(activefade + 10 * fpsfac));
                blendin = activefade;
            }
        }
    } else {
        activefade = std::max(-100, static_cast<int>(activefade - 10 * fpsfac));
        blendin = activefade;
    }
    // Children update before anything is drawn, so the picture shows this frame's state.
    UpdateChilds();
    // The frame and its title.
    String shown = title;
    if (loading == 1) {
        loading_rot += 5 * fpsfac;
        loading_dots += 0.05f * fpsfac;
        // At fpsfac 1 a dot is added every 20 frames; after three dots the remainder wraps to
        // none.
        const int dots = static_cast<int>(loading_dots) % 4;
        shown += String(static_cast<size_t>(dots), u'.');
    }
    SetAlpha(1.0f);
    DrawRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
    DrawText(shown, static_cast<float>(x + 5), static_cast<float>(y + 2));
    if (xbutton == 1 && gui_active == 1 && gui_mouse_in(x + w - 36, y, 20, 20)) {
        if (in_mrelease[1]) {
            // The window is not hidden here. Event 4 with the window as focus is only the signal,
            // and gui_input() drops both at its next call, so whoever closes the window must read
            // them before that.
            gui_event = 4;
            gui_setfocus(shared_from_this());
            coverchilds.clear();
        }
        DrawChilds();
        // The button lies inside the title bar; without this return, pressing it would also start
        // a drag.
        return;
    }
    DrawChilds();
    if (gui_active == 1 && gui_mouse_in(x, y, w, 20) && in_mhit[1] && moveable == 1) {
        gui_event = 3;
        gui_setfocus(shared_from_this());
        gui_x = in_mx - x;
        gui_y = in_my - y;
        to_end(self(*this));
        coverchilds.clear();
    }
}

// ------------------------------------------------------- frame steps

void gui_input() {
    if (ms_difference(ms, in_cursort) > 300) {
        in_cursort = ms;
        in_cursor = in_cursor ? 0 : 1;
    }
    // The wheel belongs to the widget that set gui_scroll since the last call. It is reset below,
    // so the widget has to claim it again each frame.
    if (gui_scroll && in_mscroll != 0) {
        auto& s = *gui_scroll;
        s.scr = static_cast<int>(s.scr + in_mscroll * s.sensitivity);
        if (s.scr < 0) s.scr = 0;
        else if (s.scr > s.maxscr - s.scrv) s.scr = s.maxscr - s.scrv;
    }
    gui_scroll.reset();
    gui_ttover = 0;
    auto end = [] {
        gui_event = 0;
        gui_release_focus();
    };
    switch (gui_event) {
        case 1:
            end();
            Tgui_in::cursor = 0;
            break;
        case 2: gui_event = 0; break;
        case 3:
            // Dragging ends when the button is up, the state is about to change or the focus is
            // gone.
            if (!gui_focus) {
                gui_event = 0;
            } else if (!in_mdown[1] || e_state_set != 0) {
                end();
            } else {
                auto& f = *gui_focus;
                f.x = MouseX() - gui_x;
                f.y = MouseY() - gui_y;
                // Keeps a strip within reach: a window 200 wide stops at x -180 on the left, and
                // at scrw 850 it stops at 830 on the right.
                if (f.x + f.w < 20) f.x = 20 - f.w;
                else if (f.x + 19 >= scrw) f.x = scrw - 20;
                if (f.y < -5) f.y = -5;
                else if (f.y + 9 >= scrh) f.y = scrh - 10;
            }
            break;
        case 4:
        case 9: end(); break;
        // Event 5 lives until the next left click, 6 and 7 until the button is up, and 8 also
        // survives a frame in which the click is reported but the button no longer is.
        case 5:
            if (in_mhit[1]) end();
            break;
        case 6:
        case 7:
            if (!in_mdown[1]) end();
            break;
        case 8:
            if (!in_mdown[1] && !in_mhit[1]) end();
            break;
        case 10:
        case 11:
            end();
            // The data goes with the event, so it must be read before the next gui_input().
            gui_data.clear();
            break;
        default: gui_event = 0; break;
    }
}

void gui_draw() {
    // Chosen before drawing starts, so no more than one window is active even if a click reorders
    // the list meanwhile.
    const auto front_window = Tgui_win::front();
    gui_wins = 0;
    for (const auto& w : Tgui_win::wins) {
        if (w->visible != 1) continue;
        gui_active = w == front_window ? 1 : 0;
        w->draw();
        ++gui_wins;
    }
    // Runs after the windows are drawn; a window raised here becomes active at the next
    // gui_draw().
    Tgui_win::activate();
    for (const auto& fx : Tgui_fx::list) fx->draw();
    // Moving the mouse restarts the wait, except in mode 100. The tooltip appears in the 20th
    // frame of resting on a widget that sets gui_ttover.
    if ((in_mxs != 0 || in_mys != 0) && gui_ttmode != 100) {
        gui_ttover = 0;
        gui_ttt = 0;
        gui_ttmode = 0;
    } else if (gui_ttover == 1) {
        if (++gui_ttt > 19) gui_tooltip();
    } else {
        gui_ttt = 0;
        gui_ttmode = 0;
    }
    gui_numkey = -1;
    if (gui_keylisten > 0) --gui_keylisten;
}

void gui_reinit() {
    // All of these hold windows or widgets by shared pointer and would keep the old ones alive.
    // They are emptied before the setup calls, as clearing afterwards would throw away the new
    // windows.
    Tgui_win::wins.clear();
    Tgui::coverchilds.clear();
    con_w.reset();
    Tgui_tab::activeTab.reset();
    gui_forcefront.reset();
    gui_prevfocus.reset();
    gui_focus.reset();
    gui_scroll.reset();
    menu_setup();
    hud_menu_setup();
    console_setup();
}

int gui_request_visible() { return gui_req_w && gui_req_w->visible == 1 ? 1 : 0; }

void gui_windows_close_all() { Tgui_win::closeall(); }

}  // namespace zk
