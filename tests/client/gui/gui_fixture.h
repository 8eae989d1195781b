// A clean GUI for each test: no windows, no pop-ups, no focus, no input.
#pragma once

#include <gtest/gtest.h>

#include "client/gui/console_window.h"
#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "core/commandline.h"
#include "core/declared_media.h"

namespace zk::test {

inline void clear_input() {
    in_mhit.fill(0);
    in_mdown.fill(0);
    in_mrelease.fill(0);
    in_mx = in_my = in_mxs = in_mys = in_mscroll = 0;
    in_enter = in_esc = in_del = in_left = in_right = in_up = in_down = in_home = in_end = in_conkey = 0;
    in_left_down = in_right_down = in_ctrl = in_shift = 0;
    in_char = 0;
}

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        Tgui_win::wins.clear();
        // The HUD's windows left the list with the rest: a test that opened
        // the in-game menu must not leave it open on a page for the tests
        // after it (the pad reads the open page).
        for (const auto& w : {hud_w, hud_w_br, hud_w_si, hud_w_ban, hud_w_sv})
            if (w) w->visible = 0;
        hud_w.reset();
        hud_w_br.reset();
        hud_w_si.reset();
        hud_w_ban.reset();
        hud_w_sv.reset();
        hud_w_m.reset();
        Tgui::coverchilds.clear();
        Tgui_fx::clear();
        Tgui_tab::activeTab.reset();
        gui_focus.reset();
        gui_prevfocus.reset();
        gui_forcefront.reset();
        gui_scroll.reset();
        gui_event = 0;
        gui_x = gui_y = 0;
        gui_wins = 0;
        gui_ttover = gui_ttt = 0;
        gui_data.clear();
        gui_ttover = gui_ttt = gui_ttmode = 0;
        gui_tt.clear();
        gui_keylisten = 0;
        gui_group = 0;
        gui_text_width = TextWidth;
        gui_req_w.reset();
        gui_req_tb.reset();
        gui_req_b1.reset();
        gui_req_b2.reset();
        con_w.reset();
        con_txt.reset();
        con_in.reset();
        scrw = set_cw = 640;
        scrh = set_ch = 480;
        clear_input();
    }
    // A visible window at the front.
    static std::shared_ptr<Tgui_win> window(int x, int y, int w, int h) {
        auto win = Tgui_win::Create(u"w", x, y, w, h);
        win->open(0, 1);
        return win;
    }
    // Ten pixels per character, colour codes aside.
    static int ten_per_char(StringView text) { return 10 * static_cast<int>(text.size()); }
};

}  // namespace zk::test
