// Building the in-game windows, the HUD console words, the colour-code
// stripper and the script fonts.
#include "client/gui/hud.h"

#include <algorithm>
#include <utility>

#include "client/gui/text.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/language.h"
#include "core/state.h"
#include "game/player.h"

namespace zk {

namespace {

std::shared_ptr<Tgui_win> window(int title, int x, int y) { return Tgui_win::Create(l[title], x, y, 600, 440); }

// A text box that takes over the lines of the box it replaces, so a rebuild
// keeps its text.
template <class Box>
std::shared_ptr<Box> box_keeping(const std::shared_ptr<Box>& old, const TguiRef& parent) {
    std::vector<String> lines;
    if (old) lines = std::move(old->lines);
    auto tb = Box::Create(parent, 16, 25, 568, 374);
    tb->border = 1;
    tb->links = 1;
    tb->lines = std::move(lines);
    tb->update();
    return tb;
}

}  // namespace

void hud_menu_setup() {
    const int x = set_cw / 2 - 300, y = set_ch / 2 - 220;

    hud_w = window(231, x, y);
    hud_w_m = Tgui_hudmen::Create(hud_w, 10);
    hud_w_list1 = Tgui_slist::Create(hud_w, 16, 50, 279, 330);
    hud_w_list2 = Tgui_slist::Create(hud_w, 305, 50, 279, 330);
    for (const auto& list : {hud_w_list1, hud_w_list2}) {
        list->visible = 0;
        list->allowSelect = 0;
        list->vscr->visible = 0;
    }

    hud_w_br = window(727, x, y);
    hud_w_br_tb = box_keeping(hud_w_br_tb, hud_w_br);
    hud_w_br_close = Tgui_btn::Create(hud_w_br, l[31], 16, 404, 568);

    hud_w_si = window(728, x, y);
    hud_w_si_tb = box_keeping(hud_w_si_tb, hud_w_si);
    hud_w_si_close = Tgui_btn::Create(hud_w_si, l[31], 16, 404, 568);
    hud_w_si->visible = 0;

    hud_w_ban = window(279, x, y);
    hud_w_ban_tab = Tgui_tab::Create(hud_w_ban, {l[201], l[729]}, 16, 25);
    Tgui_tab::SetTab(hud_w_ban_tab, 0);
    hud_w_ban_plist = Tgui_plist::Create(hud_w_ban, 16, 65, 568, 334);
    hud_w_ban_kick = Tgui_btn::Create(hud_w_ban, l[730], 16, 404, 70);
    hud_w_ban_banip = Tgui_btn::Create(hud_w_ban, l[731], 91, 404, 80);
    hud_w_ban_banname = Tgui_btn::Create(hud_w_ban, l[732], 176, 404, 100);
    hud_w_ban_bankorb = Tgui_btn::Create(hud_w_ban, l[733], 281, 404, 100);
    hud_w_ban_bansteam = Tgui_btn::Create(hud_w_ban, u"Ban Steam", 386, 404, 100);
    Tgui_tab::SetTab(hud_w_ban_tab, 1);
    hud_w_ban_blist = Tgui_list::Create(hud_w_ban, 16, 65, 568, 334);
    hud_w_ban_remove = Tgui_btn::Create(hud_w_ban, l[734], 16, 404, 100);
    hud_w_ban_removeall = Tgui_btn::Create(hud_w_ban, l[348], 121, 404, 100);
    Tgui_tab::ClearTab();
    hud_w_ban_tab->showTab(0);
    hud_w_ban_close = Tgui_btn::Create(hud_w_ban, l[31], 494, 404, 90);

    hud_w_sv = window(281, x, y);
}

// ------------------------------------------------------------ console words

namespace {

bool in_game() { return e_state_set == 1 || e_state_set == 2; }
bool local_player_lives() { return e_player && e_player->health > 0; }

}  // namespace

void hud_cmd_chooseteam() {
    if (!in_game() || !hud_w_m) return;
    hud_w_m->menu = 10;
    hud_w_m->x = set_cw / 2 - hud_w_m->w / 2;
    if (hud_w_br) hud_w_br->close();
    if (hud_w_si) hud_w_si->close();
}

void hud_cmd_buy(int page) {
    if (!in_game() || !hud_w_m || !local_player_lives()) return;
    if (!set_sv_buymenu[1].empty() && set_sv_buymenu[1][0] == u'-') return;
    hud_w_m->menu = page;
}

void hud_cmd_radio(int page) {
    if (!in_game() || !hud_w_m || !local_player_lives()) return;
    hud_w_m->menu = page;
}

void hud_cmd_votemenu() {
    if (!in_game() || !hud_w_m) return;
    hud_w_m->menu = 100;
    Tgui_hudmen::votesetup();
}

// ------------------------------------------------------------ text and fonts

String hud_advanced_strip(StringView text) {
    String out(text);
    for (size_t at; (at = out.find(u'\u00A9')) != String::npos;) out.erase(at, 10);
    return out;
}

void lua_font::SetFont(int size) {
    current = std::clamp(size, 10, 100);
    const auto slot = static_cast<size_t>(current);
    // A font that did not load is tried again at the next call.
    if (!list[slot]) list[slot] = LoadImageFont(u"gfx/fonts/" + font, static_cast<int>(slot));
    SetImageFont(list[slot]);
}

}  // namespace zk
