// The options window with its seven pages, and the gamepad window after it.
// Only widgets are built here: the option files fill them when the window
// opens and write them back (optionfiles.cpp).
#include "client/gui/input.h"
#include "client/gui/lists.h"
#include "client/menus/windows.h"
#include "core/commandline.h"
#include "core/language.h"

namespace zk {

namespace {

// One choice per part of the text between bars, so the language file decides both the number and
// the order of the choices. The `first` of light_combo() counts in that same order, so a
// translation must not rearrange the parts.
std::vector<String> entries(int text) { return split(l[text], u"|"); }

// Builds the widgets of page `page` (its tab page and its layout group).
void page(int page) {
    // Both settings are global and stay in force for the Create calls that follow, until the next
    // page() call. A widget therefore belongs to the page whose call stands last above it, and
    // moving a line across a page() call moves the widget to another page.
    Tgui_tab::SetTab(men_w_o_tab, page);
    gui_group = page;
}

// The left column of the window: x is fixed at 16 and only y varies. It reads men_w_o, so the
// window has to exist before the first call.
std::shared_ptr<Tgui_lbl> label(int text, int y, StringView suffix = u":") {
    return Tgui_lbl::Create(men_w_o, l[text] + String(suffix), 16, y);
}

// Takes finished text instead of a language index, because some captions are joined from two
// language entries and one is a literal.
std::shared_ptr<Tgui_chk> check(StringView text, int x, int y) { return Tgui_chk::Create(men_w_o, text, x, y); }

// A label, the value label beside it and the slider that value shows.
void slider(std::shared_ptr<Tgui_lbl>& name, std::shared_ptr<Tgui_lbl>& value, std::shared_ptr<Tgui_hscr>& bar,
            int text, int x, int y, int max) {
    // The three widgets go to the caller's globals through the references. The value label starts
    // empty at x 166, left of the bar; callers pass 266 for the bar, which with its width of 130
    // ends at 396.
    name = label(text, y);
    value = Tgui_lbl::Create(men_w_o, u"", 166, y);
    bar = Tgui_hscr::Create(men_w_o, x, y, 130);
    bar->maxscr = max;
}

// Entries from `first` on cannot be chosen without the light engine.
std::shared_ptr<Tgui_combo> light_combo(int text, int y, int first) {
    // 166 plus 230 gives the same right edge, 396, as the sliders have.
    auto c = Tgui_combo::Create(men_w_o, entries(text), 166, y, 230);
    // Support is looked at once, while the window is built. With `first` 1 only entry 0 stays open
    // to choice; a text with no more than `first` entries loses none, since the loop then does not
    // run.
    if (light_engine_supported == 0)
        for (int i = first; i < static_cast<int>(c->combo.size()); ++i) c->setStatus(i, -1);
    return c;
}

}  // namespace

// Builds from the outside in: window, tab, the buttons common to all pages, then the pages one
// after the other. Each widget lands in a global, through which other code can reach it after this
// function has returned.
void menu_setup_options() {
    // The pages use groups 0 to 6, so -1 keeps the frame widgets made before the first page() call
    // out of all of them.
    gui_group = -1;
    Tgui_tab::ClearTab();
    // `w` is a reference to the global, so the helpers, which use men_w_o, and the direct Create
    // calls below work on the same window. 230 is half the height of 460; horizontally the window
    // reaches from 300 left to 130 right of the middle of set_cw.
    auto& w = men_w_o = Tgui_win::Create(l[14], set_cw / 2 - 300, set_ch / 2 - 230, 430, 460);
    // Seven titles in the order of page(0) to page(6). A further page needs a title here as well
    // as its own page() call, with the numbers kept in step.
    men_w_o_tab = Tgui_tab::Create(w, {l[36], l[37], l[38], l[39], l[40], l[41], l[42]}, 16, 25);
    // These buttons are made before page(0) so that they belong to no single page.
    men_w_o_okay = Tgui_btn::Create(w, l[30], 209, 424, 100, 20, 1);
    men_w_o_cancel = Tgui_btn::Create(w, l[27], 314, 424, 100, 20, 2);
    men_w_o_help = Tgui_btn::Create(w, l[18], 16, 424, 50);

    page(0);
    men_w_op_l1 = label(43, 65);
    men_w_op_name = Tgui_in::Create(w, 166, 65, 150);
    men_w_op_l2 = label(44, 105);
    men_w_op_spray = Tgui_spray::Create(w, 166, 105);
    // Creation order does not follow the screen from here on: the row at y 260 is made before the
    // check boxes at 165 to 225. The place on the page comes from the coordinates alone.
    men_w_op_l3 = label(912, 260);
    men_w_op_pointer = Tgui_pointer::Create(w, 166, 260);
    men_w_op_pointer_scale = check(l[913], 266, 260);
    men_w_op_pointer_scale_scr = Tgui_hscr::Create(w, 267, 280, 130);
    men_w_op_pointer_scale_scr->maxscr = 200;
    men_w_op_pointer_filtering = check(l[914], 266, 301);
    men_w_op_mark = check(l[45], 166, 165);
    men_w_op_lefthand = check(l[46], 166, 185);
    men_w_op_recoil = check(l[47], 166, 205);
    men_w_op_wiggle = check(l[48], 166, 225);

    page(1);
    men_w_oc_l1 = label(49, 65);
    men_w_oc_move = Tgui_opt::Create(w, {l[50], l[51]}, 16, 85);
    men_w_oc_fastswitch = check(l[52], 16, 145);
    men_w_oc_keys = Tgui_keys::Create(w, 166, 65);
    men_w_oc_l2 = label(53, 185);
    men_w_oc_grenade = Tgui_opt::Create(w, {l[54], l[55]}, 16, 205);
    men_w_oc_controller_chk = check(u"Controller", 16, 264);
    men_w_oc_controller = Tgui_btn::Create(w, u"Controller", 16, 288, 130);
    men_w_oc_default = Tgui_btn::Create(w, l[915], 16, 399, 130);

    page(2);
    men_w_ogm_l1 = label(56, 65);
    men_w_ogm_ahelp = check(l[57], 166, 65);
    men_w_ogm_aswitch = check(l[58], 166, 85);
    men_w_ogm_ascr = check(l[59], 166, 105);
    men_w_ogm_dmgindi = check(l[60], 166, 125);
    men_w_ogm_deathnoticeimg = check(l[61], 166, 145);
    men_w_ogm_recordreplay = check(l[906] + u" (" + l[907] + u")", 166, 145);
    men_w_ogm_minimap = check(l[916], 166, 165);
    slider(men_w_ogm_l2, men_w_ogm_l3, men_w_ogm_gore, 62, 266, 195, 4);
    men_w_ogm_l4 = label(63, 220);
    // Without the light engine the first three choices stay open.
    men_w_ogm_radar = light_combo(888, 220, 3);
    men_w_ogm_scale_auto = check(l[917], 166, 258);
    slider(men_w_ogm_size_l_sym, men_w_ogm_size_l2_sym, men_w_ogm_size_symbol, 918, 266, 278, 96);
    slider(men_w_ogm_size_l_msg, men_w_ogm_size_l2_msg, men_w_ogm_size_msg, 919, 266, 301, 48);
    slider(men_w_ogm_size_l_radar, men_w_ogm_size_l2_radar, men_w_ogm_size_radar, 920, 266, 324, 200);
    slider(men_w_ogm_scale_l_radar, men_w_ogm_scale_l2_radar, men_w_ogm_scale_radar, 921, 266, 347, 19);
    men_w_ogm_l5 = label(65, 385, u": ");
    // One empty entry holds the place until the real languages are filled in.
    men_w_ogm_language = Tgui_combo::Create(w, {String()}, 166, 385, 230);

    page(3);
    men_w_og_ldriver = Tgui_lbl::Create(w, u"Graphics Driver:", 16, 65);
    // Literal names, the same in every language, unlike the lists made with entries().
    men_w_og_driver = Tgui_combo::Create(w, {u"OpenGL", u"OpenGL ES", u"OpenGL ES 2", u"Auto"}, 166, 65, 230);
    men_w_og_l0 = label(66, 93);
    men_w_og_win = check(l[67], 166, 93);
    men_w_og_vsync = check(l[949], 296, 93);
    men_w_og_lres = label(923, 112);
    // Starts without a single entry, so nothing can be selected before the resolutions have been
    // added.
    men_w_og_resolution = Tgui_combo::Create(w, {}, 166, 112, 230);
    men_w_og_l4by3 = label(924, 135);
    men_w_og_4by3 = check(l[925], 166, 135);
    slider(men_w_og_l1, men_w_og_l2, men_w_og_shadows, 68, 266, 160, 100);
    men_w_og_l9 = label(71, 181);
    // The strictest of the light lists: without the light engine just entry 0 can be chosen.
    men_w_og_light = light_combo(887, 181, 1);
    men_w_og_l8 = label(69, 204);
    // Here entries 0 and 1 remain without the light engine.
    men_w_og_smap = light_combo(886, 204, 2);
    men_w_og_splayer = check(l[73], 166, 227);
    men_w_og_sitem = check(l[74], 166, 246);
    slider(men_w_og_l3, men_w_og_l4, men_w_og_particles, 75, 266, 267, 4);
    men_w_og_bullets = check(l[76], 166, 288);
    men_w_og_vshot = check(l[77], 166, 307);
    men_w_og_tileani = check(l[78], 166, 326);
    men_w_og_l5 = label(79, 351);
    men_w_og_fow = Tgui_combo::Create(w, entries(80), 166, 351, 230);
    slider(men_w_og_l6, men_w_og_l7, men_w_og_fowalpha, 81, 266, 374, 100);
    men_w_og_l10 = label(896, 394);
    // The note in brackets is text 907, the same one the replay check box on page 2 carries.
    men_w_og_render3d = check(l[897] + u" (" + l[907] + u")", 166, 394);

    page(4);
    slider(men_w_os_l1, men_w_os_l2, men_w_os_volume, 82, 266, 65, 100);
    men_w_os_mapsounds = check(l[83], 166, 90);
    men_w_os_menumusic = check(l[893], 166, 110);
    men_w_os_l3 = label(84, 160);
    men_w_os_soundmode = Tgui_opt::Create(w, entries(85), 166, 160);
    men_w_os_l4 = label(86, 220, u": ");
    men_w_os_driver = Tgui_combo::Create(w, {String()}, 166, 220, 230);
    // The media layer of this build has no audio driver to name.
    men_w_os_driver_info = Tgui_info::Create(w, lv(926, {String()}), 169, 245, 230);
    slider(men_w_os_voicechat_l, men_w_os_voicechat_l2, men_w_os_voicechat_volume, 927, 266, 300, 100);
    men_w_os_voicechat_muteall = check(l[928], 166, 325);
    men_w_os_microphone_info = Tgui_info::Create(w, u"Microphone Supported", 169, 350, 230);
    men_w_os_microphone_info->warning = 0;

    page(5);
    men_w_on_l2 = label(89, 65);
    men_w_on_port = Tgui_in::Create(w, 166, 65, 100);
    men_w_on_l3 = label(90, 105);
    men_w_on_korbu = Tgui_in::Create(w, 166, 105, 175);
    men_w_on_l4 = label(91, 130);
    men_w_on_korbp = Tgui_in::Create(w, 166, 130, 175);
    men_w_on_korbp->pw = 1;
    men_w_on_forgotpw = Tgui_btn::Create(w, l[92], 166, 155, 175);
    men_w_on_createaccount = Tgui_btn::Create(w, l[93], 166, 180, 175);
    men_w_on_l5 = label(94, 230);
    men_w_on_download = Tgui_combo::Create(w, entries(95), 166, 230, 230);
    men_w_on_downloadfiles = Tgui_btn::Create(w, l[96], 166, 255, 230);
    men_w_on_l6 = label(894, 305);
    men_w_on_cachetimeout = Tgui_combo::Create(w, entries(895), 166, 305, 230);

    page(6);
    men_w_om_list = Tgui_alist::Create(w, 16, 65, 398, 250, {5, 250});
    men_w_om_info = Tgui_lbl::Create(w, u"", 16, 320);
    men_w_om_in = Tgui_in::Create(w, 16, 370, 200);
    // Starts at the same point as the input above, 16, 370, so the two cover each other when both
    // are shown. Code that shows one has to hide the other.
    men_w_om_combo = Tgui_combo::Create(w, {String()}, 16, 370, 230);
    men_w_om_save = Tgui_btn::Create(w, l[97], 249, 370, 80);
    men_w_om_default = Tgui_btn::Create(w, l[98], 334, 370, 80);
    men_w_om_link = Tgui_btn::Create(w, l[600] + u" (" + l[175] + u")", 16, 345, 200);

    // The gamepad window keeps the group of page 6; its pages take 0 and 1.
    Tgui_tab::ClearTab();
    auto& g = men_w_gpad_diag = Tgui_win::Create(u"Controller", 0, 0, 550, 400);
    // Built along with the options but hidden until something opens it.
    g->visible = 0;
    men_w_gpad_diag_tab = Tgui_tab::Create(g, {u"Mapping", u"Diagnostics"}, 16, 25);
    men_w_gpad_diag_close = Tgui_btn::Create(g, l[31], 434, 364, 100, 20, 2);
    // page() is tied to men_w_o_tab, so the tab page and the group are set by hand for this
    // window. Both have to be changed together before each widget.
    Tgui_tab::SetTab(men_w_gpad_diag_tab, 0);
    gui_group = 0;
    men_w_gpad_diag_map = Tgui_gpad_mapping::Create(g, 16, 50, 518, 309);
    Tgui_tab::SetTab(men_w_gpad_diag_tab, 1);
    gui_group = 1;
    men_w_gpad_diag_comp = Tgui_gpad_diag::Create(g, 16, 50, 518, 309);

    // Without this, widgets created later by other code would still go to the second gamepad page.
    // gui_group is left at 1, so whoever builds next sets its own, as this function does at its
    // start.
    Tgui_tab::ClearTab();
    // Comes last, when all widgets of the options window exist. The gamepad window is not fitted.
    w->AutoFit();
}

}  // namespace zk
