// The widget toolkit: a retained tree of widgets with immediate-mode
// interaction. Every widget derives from `Tgui`; a widget's `draw` both draws
// it and tests the mouse and keys against it, and reports what happened
// through the GUI globals (`gui_event`, `gui_focus`, `gui_data`, `gui_link`),
// which the screen logic reads right after the frame's `gui_draw`. Top-level
// widgets are windows (`Tgui_win`); every other widget belongs to a window
// and is placed relative to it.
//
// Widgets are held through shared references by their window's child list
// and by `Tgui_win::wins`; a widget only names its window weakly. `typ` is
// data (kind codes repeat); classes are told apart by their C++ type.
//
// The server build builds the widget tree but never draws it: the media layer
// reports no input and draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "client/gui/media.h"
#include "core/list.h"
#include "core/text.h"

namespace zk {

struct Tgui;
struct Tgui_win;
struct Tgui_vscr;
struct Tgui_tb;
struct Tgui_btn;
using TguiRef = std::shared_ptr<Tgui>;

// ---------------------------------------------------------- GUI globals

// The widget that raised the current event (or the window being dragged), and
// the one that held the focus before the last change.
inline TguiRef gui_focus, gui_prevfocus;
// Event of the current frame: 0 none, 1 click, 2 Enter in a text input,
// 3 window grabbed or raised, 4 close button, 5 pop-up waiting, 6 and 7
// scroll-bar drag, 8 button held, 9 link, 10 context-menu entry, 11 right
// click for a context menu.
inline int gui_event = 0;
// The chosen context-menu entry (event 10) and the clicked link (event 9).
inline String gui_data, gui_link;
// The modal window: while set no other window can be raised.
inline std::shared_ptr<Tgui_win> gui_forcefront;
// 1 while the widgets being drawn may react to the mouse.
inline int gui_active = 0;
// Visible windows counted by the last `gui_draw`.
inline int gui_wins = 0;
// Grab offset of a window drag.
inline int gui_x = 0, gui_y = 0;
// The scroll bar the wheel moves in the next `gui_input`.
inline std::shared_ptr<Tgui_vscr> gui_scroll;
// Frames during which button hot keys are ignored.
inline int gui_keylisten = 0;
// Number key pressed for the in-game menus; -1 none.
inline int gui_numkey = -1;
// Layout group given to the widgets created next.
inline int gui_group = 0;
// Tooltip state: asked for this frame, frames rested, form (0 text,
// 1 server, 2 map preview, 100 text that stays while the mouse moves), wanted
// corner and text.
inline int gui_ttover = 0, gui_ttt = 0, gui_ttmode = 0, gui_ttx = 0, gui_tty = 0;
inline String gui_tt;
// The request dialog; made on first use and kept across GUI rebuilds.
inline std::shared_ptr<Tgui_win> gui_req_w;
inline std::shared_ptr<Tgui_tb> gui_req_tb;
inline std::shared_ptr<Tgui_btn> gui_req_b1, gui_req_b2;

// ---------------------------------------------------------------- base

struct Tgui : std::enable_shared_from_this<Tgui> {
    int typ = 0;
    String title;
    // Position: a window's in screen pixels, any other widget's relative to
    // its window. Size 0 = not fitted yet.
    int x = 0, y = 0, w = 0, h = 0;
    int active = 0;
    int visible = 0;
    std::weak_ptr<Tgui> parent;
    // Children of a window in creation (= drawing) order; null for widgets.
    std::shared_ptr<TList<Tgui>> childs;
    // Fade of a window (negative while it is not the front window).
    int blendin = 0;
    // Hover highlight, 0 .. 0.3.
    float overblend = 0;
    int group = gui_group;

    virtual ~Tgui() = default;
    virtual void draw() = 0;
    virtual void update() = 0;
    virtual void AutoFit() = 0;

    // Pop-ups above every window that take all mouse input while the list
    // is not empty (open context menus, an open drop-down list).
    static inline TList<Tgui> coverchilds;
    // Where the last context menu was asked for.
    static inline int cmx = 0, cmy = 0;

    std::shared_ptr<Tgui> par() const { return parent.lock(); }
    // Screen position: the window's position plus the widget's.
    int sx() const;
    int sy() const;
};

// Takes `widget` into `parent` by the creation rule shared by every widget
// but the window: appended to the parent's children (when it has a child
// list) and to the active tab page, with its kind, parent, `visible` 1 and,
// for the interactive kinds, `active` 1.
void gui_attach(const TguiRef& parent, const TguiRef& widget, int typ, int active);
template <class T>
std::shared_ptr<T> gui_make(const TguiRef& parent, int typ, int active) {
    auto widget = std::make_shared<T>();
    gui_attach(parent, widget, typ, active);
    return widget;
}

// Inclusive rectangle test against the frame's mouse position.
bool gui_mouse_in(int x, int y, int w, int h);
// Hover highlight: rises while hovered up to 0.3, falls otherwise.
void gui_hover_fade(Tgui& widget, bool hovered);
// Ends the current focus: the previous focus takes it, nothing holds it.
void gui_release_focus();

// --------------------------------------------------------------- window

struct Tgui_win : Tgui {
    int activefade = 0;
    int xbutton = 0;
    int moveable = 0;
    int loading = 0;
    float loading_rot = 0, loading_dots = 0;

    // Every window, back to front: the last visible one is the front window.
    static inline TList<Tgui_win> wins;

    // An invisible window with a close button that can be dragged, appended
    // to `wins`.
    static std::shared_ptr<Tgui_win> Create(StringView title, int x, int y, int w, int h);
    void draw() override;
    void update() override {}
    void AutoFit() override;

    void open(int forcefront = 0, int quiet = 0);
    void close(int effect = 1);
    static void closeall();
    static int isAnyOpened();
    void tofront();
    void DrawChilds();
    void UpdateChilds();
    void center(int minX, int minY);
    void centerWithBorder();
    void swap(const std::shared_ptr<Tgui_win>& other);
    // Raises the window under the mouse on a left click (no modal window).
    static void activate();
    static int covers(int x, int y);
    // The width a widget may take up to its right neighbour in its group.
    static int GetAvailableWidth(const TguiRef& window, const TguiRef& widget);

    // The front window: the last visible one, or null.
    static std::shared_ptr<Tgui_win> front();
};

void gui_setfocus(const TguiRef& widget);
// 1 when the focus (or, failing that, the previous focus) is a text input.
int gui_focus_input();
// The frame's event step: cursor blink, wheel, ending the last event.
void gui_input();
// Draws and runs every window (client frames only).
void gui_draw();
// Drops every window and builds the GUI again.
void gui_reinit();
void gui_color();
void gui_mcolor();
int gui_request_visible();

}  // namespace zk
