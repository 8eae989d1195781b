// The request dialog, tooltips, team colours and small drawing helpers.
#include <algorithm>

#include "client/gui/input.h"
#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "console/settings.h"
#include "game/modes.h"
#include "net/above.h"

namespace zk {

// Fills one reusable request window and supplies small stateless helpers for tooltips, team
// colours and rectangles. The window and its widgets are built on the first call and kept in
// globals, so a later call replaces the title, text and labels in place, even while the window is
// open. The tooltip takes its text, mode and position from globals, picks a box size by mode and
// shifts the box until it fits the screen.
void gui_request(StringView title, const std::vector<String>& lines, StringView label1, StringView label2) {
    if (!gui_req_w) {
        gui_req_w = std::make_shared<Tgui_win>();
        gui_req_w->typ = 1;
        gui_req_w->x = 100;
        gui_req_w->y = 200;
        gui_req_w->w = 400;
        gui_req_w->h = 300;
        gui_req_w->xbutton = 1;
        gui_req_w->moveable = 1;
        gui_req_w->childs = std::make_shared<TList<Tgui>>();
        Tgui_win::wins.add(gui_req_w);
        gui_req_tb = Tgui_tb::Create(gui_req_w, 16, 32, 368, 232);
        gui_req_b1 = Tgui_btn::Create(gui_req_w, u"", 179, 269, 100, 20, 1);
        gui_req_b2 = Tgui_btn::Create(gui_req_w, u"", 284, 269, 100, 20, 2);
    }
    gui_req_w->title = String(title);
    gui_req_tb->clear();
    gui_req_tb->border = 1;
    gui_req_tb->links = 1;
    for (const auto& line : lines) {
        // add() stores nothing for empty text, so a blank line has to go through addline() to show
        // up.
        if (line.empty()) gui_req_tb->addline(u"");
        else gui_req_tb->add(line);
    }
    gui_req_b1->title = String(label1);
    gui_req_b2->title = String(label2);
    gui_req_b1->visible = label1.empty() ? 0 : 1;
    if (label2.empty()) {
        gui_req_b2->visible = 0;
        // A lone first button takes the right slot. The other branch must move it back to 179,
        // because the same widgets serve every request.
        gui_req_b1->x = 284;
    } else {
        gui_req_b2->visible = 1;
        gui_req_b1->x = 179;
    }
    if (gui_req_w->visible == 1) {
        gui_req_w->tofront();
    } else {
        gui_req_w->center(-1000, -1000);
        gui_req_w->open(1, 0);
    }
}

void gui_tooltip() {
    int width = 0, height = 0;
    switch (gui_ttmode) {
        case 0:
        case 100:
            width = TextWidth(gui_tt) + 8;
            height = 16;
            break;
        case 1:
            // No server list and no map preview in this build: the plain box.
            width = 170;
            height = 110;
            break;
        default: return;  // a map preview needs an image, which this build never has
    }
    int tx = gui_ttx;
    // With scrw 850, a width of 100 and tx 800, the right edge would be 900, so tx becomes 745.
    if (tx + width >= scrw - 4) tx = scrw - width - 5;
    int ty = gui_tty;
    if (ty + height >= scrh - 4) ty = scrh - height - 5;
    // These clamps come last, so a box larger than the screen still shows its top left corner.
    tx = std::max(tx, 5);
    ty = std::max(ty, 5);
    DrawTextRect(tx, ty, width, height);
    if (gui_ttmode == 1) gui_tooltip_draw_serverInfo(tx, ty, width, height, 1.0f);
    else DrawText(gui_tt, static_cast<float>(tx + 4), static_cast<float>(ty + 1));
}

void gui_tooltip_draw_serverInfo(int x, int y, int, int, float) {
    DrawText(gui_tt, static_cast<float>(x + 4), static_cast<float>(y + 4));
}

void gui_tooltip_draw_mapPreview() {}

std::vector<int> getTeamColor(int team) {
    if (team == 0) return {255, 220, 0};
    const int mode = set_sv_gamemode[0];
    // The valid() test must come first, since it guards the index into gmode_teams.
    if (!(gmode_teams.valid(mode) && gmode_teams[mode] == 1)) return {0, 255, 0};
    if (team == 1) return {255, 25, 0};
    return {50, 150, 255};
}

float AlphaFromByteToFloat(int a) { return static_cast<float>(a) / 255.0f; }

int AlphaFromFloatToByte(float x) {
    if (!(x < 1.0f)) return 255;  // 1 or more, or not a number
    // The fraction is cut off, not rounded: 0.5 gives 127.
    if (x > 0) return static_cast<int>(x * 255);
    return 0;
}

int MouseInRect(int x, int y, int w, int h) {
    // Edges do not count as inside: with x 10 and w 5, a mouse at 10 or 15 misses.
    return x < in_mx && in_mx < x + w && y < in_my && in_my < y + h ? 1 : 0;
}

void DrawTextRect(int x, int y, int w, int h) {
    DrawRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

void DrawEntry(int x, int y, int w, int h) {
    DrawRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

void DrawUILock(int x, int y, int w, int h) {
    DrawRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

void AlphaMask(const TPixmapRef& pixmap, int count) {
    if (!pixmap || !pixmap->pixels) return;
    // No pixel data in this build: nothing to walk.
    (void)count;
}

void lerpColor(int r1, int g1, int b1, int r2, int g2, int b2, float t) {
    // t is not clamped, so it should stay within 0 to 1. From 200 to 100 at 0.25 gives 175.
    SetColor(static_cast<int>(r1 + (r2 - r1) * t), static_cast<int>(g1 + (g2 - g1) * t),
             static_cast<int>(b1 + (b2 - b1) * t));
}

}  // namespace zk
