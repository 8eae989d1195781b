// The server-filter and create-server windows. The server builds them too
// (and never draws them): the create-server dialog's map page reads the map
// types and the maps folder, which gives an unset `sv_map` its map.
#include "client/menus/windows.h"

#include "client/gui/input.h"
#include "client/menus/menus.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/language.h"
#include "game/above.h"
#include "game/modes.h"

namespace zk {

namespace {

// The entries of a drop-down list or option group given as one language
// text, split at the bar.
std::vector<String> window_entries(int text) { return split(l[text], u"|"); }

// `text` is the number of a language text that holds all the choices, so a choice is known by its
// position between the bars. Reordering the parts of such a text changes what each position means.
std::shared_ptr<Tgui_combo> combo(const TguiRef& w, int text, int x, int y, int width = 150) {
    return Tgui_combo::Create(w, window_entries(text), x, y, width);
}

// Entry i is mode i, which lets a list filled with nothing else use its position as the mode
// number.
std::vector<String> game_modes() {
    std::vector<String> modes;
    for (int64_t i = 0; i < gmode_name.size(); ++i) modes.push_back(gmode_name[i]);
    return modes;
}

}  // namespace

void menu_setup_serverfilters() {
    // `w` is a reference to the global itself, not a copy. Assigning to `men_w_f` further down
    // would redirect the remaining widgets to another window.
    auto& w = men_w_f = Tgui_win::Create(lv(104, {String()}), 200, 225, 640, 330);
    Tgui_lbl::Create(w, l[109], 16, 27);
    Tgui_lbl::Create(w, l[110], 16, 52);
    // Rows are 25 units apart and a list sits 2 units above its label, here 50 against 52. The
    // right-hand column repeats the left one 318 units further on: 16 becomes 334 and 156 becomes
    // 474.
    men_w_f_online = combo(w, 111, 156, 50);
    Tgui_lbl::Create(w, l[112], 16, 77);
    // Text 113 serves six of these lists and text 120 three, so an edit to either changes the
    // choices of several filters together.
    men_w_f_pw = combo(w, 113, 156, 75);
    Tgui_lbl::Create(w, l[114], 16, 102);
    men_w_f_korb = combo(w, 113, 156, 100);
    Tgui_lbl::Create(w, l[115], 16, 127);
    men_w_f_player = combo(w, 116, 156, 125);
    Tgui_lbl::Create(w, l[117], 16, 152);
    men_w_f_bots = combo(w, 118, 156, 150);
    Tgui_lbl::Create(w, l[119], 16, 177);
    men_w_f_full = combo(w, 120, 156, 175);
    Tgui_lbl::Create(w, l[121], 16, 202);
    men_w_f_fog = combo(w, 113, 156, 200);
    Tgui_lbl::Create(w, l[122], 334, 52);
    men_w_f_scripts = combo(w, 120, 474, 50);
    Tgui_lbl::Create(w, l[890], 334, 77);
    men_w_f_forcelight = combo(w, 113, 474, 75);
    Tgui_lbl::Create(w, l[900], 334, 102);
    men_w_f_recoil = combo(w, 113, 474, 100);
    Tgui_lbl::Create(w, l[959], 334, 127);
    men_w_f_offscreendamage = combo(w, 113, 474, 125);
    Tgui_lbl::Create(w, l[960], 334, 152);
    men_w_f_transfers = combo(w, 120, 474, 150);
    Tgui_lbl::Create(w, l[123], 334, 177);
    // The extra first entry shifts the modes by one: position 0 is text 124 and mode 0 stands at
    // position 1. Code that turns the selection into a mode has to subtract 1.
    std::vector<String> modes{l[124]};
    for (auto& m : game_modes()) modes.push_back(std::move(m));
    men_w_f_mode = Tgui_combo::Create(w, modes, 474, 175, 150);
    Tgui_lbl::Create(w, l[125], 16, 254);
    men_w_f_name = Tgui_in::Create(w, 156, 252, 150);
    Tgui_lbl::Create(w, l[126], 334, 254);
    men_w_f_map = Tgui_in::Create(w, 474, 252, 150);
    // The two buttons are placed from the right edge: 524 + 100 ends at 624, which leaves the
    // 16-unit margin of a 640-wide window, with 10 units between them.
    men_w_f_okay = Tgui_btn::Create(w, l[30], 414, 294, 100, 20, 1);
    men_w_f_cancel = Tgui_btn::Create(w, l[27], 524, 294, 100, 20, 2);
    w->AutoFit();
}

void menu_setup_createserver() {
    // The tab bar and the bottom buttons belong to no page, so they get a group outside the page
    // numbers 0 to 5. It has to be set before the first widget is made.
    gui_group = -1;
    auto& w = men_w_sv = Tgui_win::Create(l[132], 200, 10, 430, 460);
    men_w_sv_tab = Tgui_tab::Create(w, window_entries(133), 16, 25);
    men_w_sv_start = Tgui_btn::Create(w, l[134], 209, 424, 100, 20, 1);
    men_w_sv_cancel = Tgui_btn::Create(w, l[27], 314, 424, 100, 20, 2);
    men_w_sv_help = Tgui_btn::Create(w, l[18], 16, 424, 50);

    // The pages are told apart by their widgets' group alone.
    gui_group = 0;
    // Takes the two globals by reference and fills them, so one call makes a complete row: the
    // label with its colon at 16 and the input at 166 on the same height.
    auto label_input = [&](std::shared_ptr<Tgui_lbl>& label, std::shared_ptr<Tgui_in>& input, int text, int y,
                           int width) {
        label = Tgui_lbl::Create(w, l[text] + u":", 16, y);
        input = Tgui_in::Create(w, 166, y, width);
    };
    label_input(men_w_svs_l1, men_w_svs_name, 135, 55, 150);
    // Shares the row of the name input, which ends at 166 + 150 = 316, so it starts 5 units after
    // it.
    men_w_svs_quickplay = Tgui_chk::Create(w, l[884], 321, 57);
    label_input(men_w_svs_l2, men_w_svs_pw, 136, 80, 150);
    // The number in a label's name is not its row: `men_w_svs_l6` is the third row, at 105,
    // between `l2` at 80 and `l3` at 130.
    label_input(men_w_svs_l6, men_w_svs_rcon, 130, 105, 150);
    label_input(men_w_svs_l3, men_w_svs_port, 137, 130, 100);
    label_input(men_w_svs_l4, men_w_svs_maxplayers, 138, 155, 50);
    men_w_svs_fow_label = Tgui_lbl::Create(w, l[139] + u":", 16, 180);
    // The wide lists end at 166 + 248 = 414, the right margin of the 430-wide window.
    men_w_svs_fow = combo(w, 883, 166, 180, 248);
    men_w_svs_ff = Tgui_chk::Create(w, l[140], 166, 205);
    men_w_svs_offline = Tgui_chk::Create(w, l[141], 166, 224);
    men_w_svs_korb = Tgui_chk::Create(w, l[142], 166, 243);
    men_w_svs_mapt = Tgui_chk::Create(w, l[143], 166, 262);
    men_w_svs_offscreendmg = Tgui_chk::Create(w, l[959], 166, 281);
    men_w_svs_forcelight = Tgui_chk::Create(w, l[890], 166, 300);
    men_w_svs_recoil = Tgui_chk::Create(w, l[900], 166, 319);
    men_w_svs_voicechat_lbl = Tgui_lbl::Create(w, l[930] + u":", 16, 344);
    // The choices come from the setting's own name table instead of a language text, so their
    // order is the table's order.
    men_w_svs_voicechat = Tgui_combo::Create(
        w, std::vector<String>(set_sv_voicechat_names.begin(), set_sv_voicechat_names.end()), 166, 344, 248);
    men_w_svs_l7 = Tgui_lbl::Create(w, l[145] + u":", 16, 369);
    // No entry is put in front here, unlike in the filter window, so the position is the mode
    // number itself.
    men_w_svs_gamemode = Tgui_combo::Create(w, game_modes(), 166, 369, 248);
    men_w_svs_l5 = Tgui_lbl::Create(w, l[146] + u":", 16, 394);
    men_w_svs_specmode = combo(w, 147, 166, 394, 248);

    gui_group = 1;
    men_w_svm_l = Tgui_lbl::Create(w, l[148] + u":", 16, 50);
    men_w_svm_show = Tgui_combo::Create(w, {String()}, 86, 50, 312);
    menu_loadmaptypes();
    men_w_svm_map = Tgui_ml::Create(w, 16, 75, 398, 344);
    // This is more than display: without the load, a server with an unset `sv_map` would not get
    // its map from this dialog.
    men_w_svm_map->Load(u"");

    gui_group = 2;
    // Pointers to the globals let one loop fill fourteen named variables. Both arrays must keep
    // the same order as language texts 149 to 155, or an input ends up beside the wrong label.
    std::shared_ptr<Tgui_lbl>* labels[] = {&men_w_sva_l1, &men_w_sva_l2, &men_w_sva_l3, &men_w_sva_l4,
                                           &men_w_sva_l5, &men_w_sva_l6, &men_w_sva_l7};
    std::shared_ptr<Tgui_in>* inputs[] = {&men_w_sva_tpm,     &men_w_sva_winl, &men_w_sva_roundl, &men_w_sva_tpr,
                                          &men_w_sva_freezet, &men_w_sva_buyt, &men_w_sva_money};
    // The bound must match both arrays. Row 0 uses text 149 at height 65, and row 6 uses text 155
    // at 65 + 150 = 215.
    for (int i = 0; i < 7; ++i) {
        *labels[i] = Tgui_lbl::Create(w, l[149 + i], 16, 65 + 25 * i);
        *inputs[i] = Tgui_in::Create(w, 196, 65 + 25 * i, 100);
    }
    men_w_sva_l8 = Tgui_lbl::Create(w, l[156], 16, 255);
    men_w_sva_tks = Tgui_in::Create(w, 196, 255, 50);
    men_w_sva_l9 = Tgui_lbl::Create(w, l[157], 16, 280);
    men_w_sva_hks = Tgui_in::Create(w, 196, 280, 50);
    men_w_sva_tkp = Tgui_chk::Create(w, l[158], 196, 315);
    men_w_sva_idle = Tgui_chk::Create(w, l[159], 196, 335);
    men_w_sva_hdmg = Tgui_chk::Create(w, l[160], 196, 355);
    men_w_sva_atb = Tgui_chk::Create(w, l[161], 196, 375);
    // The caption is a fixed string, so it reads the same in every language.
    men_w_sva_mousespec = Tgui_chk::Create(w, u"Spectate mouse", 196, 395);

    gui_group = 3;
    men_w_svb_l1 = Tgui_lbl::Create(w, l[162], 16, 65);
    men_w_svb_prefix = Tgui_in::Create(w, 166, 65, 150);
    men_w_svb_l2 = Tgui_lbl::Create(w, l[163], 16, 90);
    men_w_svb_bots = Tgui_in::Create(w, 166, 90, 50);
    men_w_svb_autofill = Tgui_chk::Create(w, l[881], 166, 115);
    men_w_svb_freeslots = Tgui_chk::Create(w, l[882], 166, 135);
    men_w_svb_l3 = Tgui_lbl::Create(w, l[164], 16, 170);
    // The next row starts at 250, which leaves this group 80 units of height for its options.
    men_w_svb_team = Tgui_opt::Create(w, window_entries(165), 166, 170);
    men_w_svb_l4 = Tgui_lbl::Create(w, l[166] + u": ", 16, 250);
    men_w_svb_skill = combo(w, 167, 166, 250, 248);
    men_w_svb_l5 = Tgui_lbl::Create(w, l[168] + u": ", 16, 275);
    men_w_svb_weapons = combo(w, 169, 166, 275, 248);

    gui_group = 4;
    // Made before the list although it lies below it, because the list takes this box as an
    // argument.
    men_w_svmods_info = Tgui_tb::Create(w, 16, 320, 398, 100);
    men_w_svmods_info->border = 1;
    men_w_svmods_info->links = 1;
    men_w_svmods_list = Tgui_modlist::Create(w, 16, 65, 398, 250, men_w_svmods_info);

    gui_group = 5;
    men_w_svmo_list = Tgui_alist::Create(w, 16, 65, 398, 250, {5, 250});
    men_w_svmo_info = Tgui_lbl::Create(w, u"", 16, 320);
    // The input and the list after it both start at (16, 370), so they are alternatives for one
    // place. Showing both together would draw one over the other.
    men_w_svmo_in = Tgui_in::Create(w, 16, 370, 200);
    men_w_svmo_combo = Tgui_combo::Create(w, {String()}, 16, 370, 230);
    men_w_svmo_save = Tgui_btn::Create(w, l[97], 249, 370, 80);
    men_w_svmo_default = Tgui_btn::Create(w, l[98], 334, 370, 80);
    men_w_svmo_link = Tgui_btn::Create(w, l[600] + u" (" + l[175] + u")", 16, 345, 200);
    // Runs last, when every widget of the window has been made. `gui_group` is still 5 at this
    // point, so code that builds another window afterwards has to set its own group first.
    w->AutoFit();
}

// The game asks it of a client that a server forces lighting on.
bool light_engine_available() { return light_engine_supported != 0; }

}  // namespace zk
