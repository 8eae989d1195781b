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

#include "console/above.h"
#include "core/list.h"
#include "core/media.h"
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

// ------------------------------------------------------------- effects

// A short-lived GUI effect (not a widget): 0 a closing window's frame,
// 1 a click, 2 a chosen option, 3 a falling cell, 4 a falling letter (its
// character code in `w`), 5 a plain fade, 6 a drifting particle.
struct Tgui_fx {
    int typ = 0;
    float x = 0, y = 0, w = 0, h = 0;
    float alpha = 0;
    int r = 0, g = 0, b = 0;
    float xs = 0, ys = 0;
    float rot = 0, rots = 0;

    static inline TList<Tgui_fx> list;

    static std::shared_ptr<Tgui_fx> Create(const TguiRef& widget, int kind, float x, float y);
    // One frame of the effect; it leaves the list once it has faded.
    void draw();
    static void clear();
};

// ------------------------------------------------------- simple widgets

struct Tgui_btn : Tgui {
    int progress = 0;
    int hotkey = 0;  // 0 none, 1 Enter, 2 Escape
    static std::shared_ptr<Tgui_btn> Create(const TguiRef& parent, StringView title, int x, int y, int w, int h = 20,
                                            int hotkey = 0);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
};

struct Tgui_ibtn : Tgui {
    int frame = 0;  // icon frame; below 0 no icon
    int sel = 0;
    static std::shared_ptr<Tgui_ibtn> Create(const TguiRef& parent, int x, int y, int frame, StringView title);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
};

struct Tgui_lbl : Tgui {
    static std::shared_ptr<Tgui_lbl> Create(const TguiRef& parent, StringView text, int x, int y);
    void reset(StringView text, int x, int y);
    void draw() override;
    void update() override {}
    void AutoFit() override;
};

struct Tgui_info : Tgui {
    static constexpr char16_t SPLIT_CHAR = u'|';
    int warning = 1;
    static std::shared_ptr<Tgui_info> Create(const TguiRef& parent, StringView text, int x, int y, int w);
    void reset(StringView text, int x, int y);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
};

struct Tgui_chk : Tgui {
    static constexpr int CheckboxSpace = 19;
    int state = 0;
    static std::shared_ptr<Tgui_chk> Create(const TguiRef& parent, StringView text, int x, int y);
    void reset(StringView text, int x, int y);
    void draw() override;
    void update() override {}
    void AutoFit() override;
};

struct Tgui_opt : Tgui {
    static constexpr int OptSpace = 19;
    std::vector<String> opt;
    int sel = 0;
    static std::shared_ptr<Tgui_opt> Create(const TguiRef& parent, const std::vector<String>& texts, int x, int y);
    void reset(const std::vector<String>& texts, int x, int y);
    void draw() override;
    void update() override {}
    void AutoFit() override;
};

struct Tgui_img : Tgui {
    TImageRef img;
    int frame = 0;
    float xs = 0, ys = 0;
    static std::shared_ptr<Tgui_img> Create(const TguiRef& parent, const TImageRef& image, int x, int y,
                                            StringView title);
    void reset(const TImageRef& image, int x, int y);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
};

// The mouse pointer preview; `blendin` is its flash counter.
struct Tgui_pointer : Tgui {
    static std::shared_ptr<Tgui_pointer> Create(const TguiRef& parent, int x, int y);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
};

// A rotation dial (100 x 100), 0 = up, clockwise positive.
struct Tgui_rot : Tgui {
    int rot = 0;
    static std::shared_ptr<Tgui_rot> Create(const TguiRef& parent, int x, int y);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
};

// A colour swatch.
struct Tgui_col : Tgui {
    int r = 0, g = 0, b = 0;
    static std::shared_ptr<Tgui_col> Create(const TguiRef& parent, int x, int y, int w, int h);
    void reset(int x, int y, int w, int h);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
};

// ------------------------------------------------- scroll bars and pop-ups

struct Tgui_vscr : Tgui {
    int scr = 0;     // first visible row (or pixel offset)
    int maxscr = 0;  // content size
    int scrv = 0;    // visible part
    float sensitivity = 1.0f;
    // Joins the parent's children only when the parent has a child list.
    static std::shared_ptr<Tgui_vscr> Create(const TguiRef& parent, int x, int y, int h);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    // scr below 0 becomes 0, then above maxscr - scrv becomes maxscr - scrv.
    void clamp();
};

struct Tgui_hscr : Tgui {
    int scr = 0, maxscr = 0, scrv = 0;
    int showToolTip = 0;
    static std::shared_ptr<Tgui_hscr> Create(const TguiRef& parent, int x, int y, int w);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
};

struct Tgui_tab : Tgui {
    std::vector<String> tab;
    std::vector<std::vector<TguiRef>> tabItems;
    int sel = 0;

    // The strip whose pages receive newly created widgets, and the page.
    static inline std::shared_ptr<Tgui_tab> activeTab;
    static inline int activeTabIndex = 0;

    static std::shared_ptr<Tgui_tab> Create(const TguiRef& parent, const std::vector<String>& titles, int x, int y);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void showTab(int n);
    static void SetTab(const std::shared_ptr<Tgui_tab>& strip, int index);
    static void ClearTab();
    static void AddToActiveTab(const TguiRef& widget);
};

// A combo box; its chosen label is its `title`.
struct Tgui_combo : Tgui {
    std::vector<String> combo;
    std::vector<int> status;  // -1: the label cannot be chosen
    std::vector<String> raw;
    std::vector<TImageRef> img;
    std::vector<int> imgFrame;
    int selectedIndex = 0;

    static std::shared_ptr<Tgui_combo> Create(const TguiRef& parent, const std::vector<String>& labels, int x, int y,
                                              int w);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void reset(const std::vector<String>& labels, int x, int y, int w);
    int selid() const;
    void setid(int i);
    void setViaRaw(StringView value);
    void setViaLabel(StringView label);
    String getRaw() const;
    void setStatus(int i, int value);
    void openContextMenu();
};

// A context menu at a screen position; an empty entry is a separator.
struct Tgui_cm : Tgui {
    std::vector<String> button;
    static std::shared_ptr<Tgui_cm> Create(const TguiRef& parent, int x, int y, const std::vector<String>& entries);
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    // The first open context menu, or null.
    static std::shared_ptr<Tgui_cm> getcm();
};

// ----------------------------------------------------------- text input

struct Tgui_in : Tgui {
    String txt;
    int pw = 0;  // 1: shown as stars

    // The cursor of the focused input (one for all inputs) and the key
    // repeat timer of the arrow keys.
    static inline int cursor = 0;
    static inline float cursor_timer = 0;

    static std::shared_ptr<Tgui_in> Create(const TguiRef& parent, int x, int y, int w, int h = 20,
                                           StringView title = u"");
    void draw() override;
    void update() override {}
    void AutoFit() override {}
    void reset(int x, int y, int w, int h);
    // Moves the focus to the next text input of the window.
    static void tab(const TguiRef& window);
};

// 1 while a gamepad is connected (never in the server build).
inline int gamepad_connected = 0;
// Whether the in-game window shows one of the pages a gamepad steers; such
// a window skips its frame, fades and closing effect.
bool hud_gamepad_page(const Tgui_win& window);

// The request dialog: a title, text lines and up to two buttons (an empty
// label hides its button).
void gui_request(StringView title, const std::vector<String>& lines, StringView label1, StringView label2);
void gui_tooltip();
void gui_tooltip_draw_serverInfo(int x, int y, int w, int h, float scale);
void gui_tooltip_draw_mapPreview();
// Team colours: spectators yellow, every team green when the mode has no
// teams, T red, others blue.
std::vector<int> getTeamColor(int team);
float AlphaFromByteToFloat(int a);
int AlphaFromFloatToByte(float x);
// 1 when the mouse lies strictly inside the rectangle.
int MouseInRect(int x, int y, int w, int h);
void DrawTextRect(int x, int y, int w, int h);
void DrawEntry(int x, int y, int w, int h);
void DrawUILock(int x, int y, int w, int h);
void AlphaMask(const TPixmapRef& pixmap, int count);
void lerpColor(int r1, int g1, int b1, int r2, int g2, int b2, float t);

void gui_setfocus(const TguiRef& widget);
// 1 when the focus (or, failing that, the previous focus) is a text input.
int gui_focus_input();
// The frame's event step: cursor blink, wheel, ending the last event.
void gui_input();
// Draws and runs every window (client frames only).
void gui_draw();
void gui_color();
void gui_mcolor();
int gui_request_visible();

}  // namespace zk
