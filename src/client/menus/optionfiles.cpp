// The client's option files: the options and controls written from the
// options dialog, the more-options file of the option registry, the server
// list filters, the control list and the map types. Every file is a command
// script or a plain list, written whole through a temporary file.
#include <algorithm>
#include <string_view>

#include "client/gui/gamepad.h"
#include "client/gui/keys.h"
#include "client/gui/lists.h"
#include "client/menus/menus.h"
#include "client/menus/modlist.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/options.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/mods.h"
#include "core/state.h"
#include "core/stream.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"

namespace zk {

namespace {

// Moves the client's options between script files, the set_ globals and the widgets. Loading runs
// the scripts, which set the globals, and fill_options_window copies those into the widgets;
// saving goes the other way and takes nearly all values straight from the widgets. The window
// therefore has to be filled before menu_saveoptions runs, or the widgets' unfilled state is what
// gets written. The control rows live in three parallel lists, set_ctrl_bind, set_ctrl_info and
// set_ctrl_key, which share one index. The server filters and map types follow the same pattern on
// a smaller scale.
const String kError = u"\u00A9255000000ERROR: ";

bool write_stream(const String& path, MemoryStream& out) { return write_file_atomic(path, out.bytes()); }

// A text written after its command word without quotes: the file is run as
// commands again, so the text may not end its command or start another.
String text_value(StringView text) { return option_text_safe(text); }

void write_controls() {
    MemoryStream out;
    out.write_line(u"// Zentrik Controls");
    for (size_t i = 0; i < set_ctrl_bind.size() && i < set_ctrl_key.size(); ++i) {
        // Rows without a key (0), with a code outside the key name table or marked "blank" are
        // left out. The range test also guards the keyname lookup below.
        if (set_ctrl_key[i] <= 0 || set_ctrl_key[i] >= kKeyCodes || set_ctrl_bind[i] == u"blank") continue;
        Tbind::freecmd(set_ctrl_bind[i]);
        // A key named "a" with the command "jump" gives the line: bind "a" "jump".
        out.write_line(u"bind \"" + keyname[set_ctrl_key[i]] + u"\" \"" + set_ctrl_bind[i] + u"\"");
    }
    if (!write_stream(set_sysfolder + u"\\controls.cfg", out))
        con(kError + u"failed to write '" + set_sysfolder + u"/controls.cfg'");
}

// A widget that does not exist counts as 0, so its line is still written, with 0 as the value. The
// next readers follow the same rule, with an empty text for inputs.
int chk_state(const std::shared_ptr<Tgui_chk>& box) { return box ? box->state : 0; }
int scr(const std::shared_ptr<Tgui_hscr>& bar) { return bar ? bar->scr : 0; }
int opt_sel(const std::shared_ptr<Tgui_opt>& group) { return group ? group->sel : 0; }
// The chosen entry; the first when none is shown.
int combo_selid(const std::shared_ptr<Tgui_combo>& list) { return list ? std::max(0, list->selid()) : 0; }
String input_txt(const std::shared_ptr<Tgui_in>& input) { return input ? input->txt : String(); }

// Writes one command per line from the widgets' present state, not from the set_ globals. The keys
// passed to line and num carry their own trailing space, which separates command and value.
void write_config() {
    MemoryStream out;
    auto line = [&](StringView key, const String& value) { out.write_line(String(key) + value); };
    auto num = [&](StringView key, int value) { line(key, str(value)); };
    out.write_line(u"// Zentrik Configuration");
    out.write_line(u"");
    out.write_line(u"// Player");
    line(u"name ", text_value(trimstrlen(input_txt(men_w_op_name), 25)));
    num(u"markplayer ", chk_state(men_w_op_mark));
    // The box shows the opposite of the setting: a ticked box writes 0. fill_options_window turns
    // it round the same way, and both places must change together.
    num(u"lefthand ", 1 - chk_state(men_w_op_lefthand));
    num(u"recoil ", chk_state(men_w_op_recoil));
    num(u"wiggle ", chk_state(men_w_op_wiggle));
    line(u"spraylogo ", text_value(trimstrlen(men_w_op_spray ? men_w_op_spray->path : String(), 50)));
    num(u"spraycolor ", men_w_op_spray ? men_w_op_spray->color : 0);
    num(u"ch_autoscale ", chk_state(men_w_op_pointer_scale));
    num(u"ch_manualscale ", scr(men_w_op_pointer_scale_scr));
    num(u"ch_filtered ", chk_state(men_w_op_pointer_filtering));
    out.write_line(u"");
    out.write_line(u"// Controls");
    num(u"relativemovement ", opt_sel(men_w_oc_move));
    num(u"hud_fastswitch ", chk_state(men_w_oc_fastswitch));
    num(u"grenademode ", opt_sel(men_w_oc_grenade));
    num(u"controller ", chk_state(men_w_oc_controller_chk));
    // Unlike most options here, this one takes effect during the save, because the test below
    // needs the new value.
    set_controller = static_cast<uint8_t>(chk_state(men_w_oc_controller_chk));
    // A switched-off controller leaves no stick or button held.
    if (set_controller == 0) gamepad_reset();
    out.write_line(u"");
    out.write_line(u"// Game");
    num(u"ah ", chk_state(men_w_ogm_ahelp));
    num(u"drawradar ", combo_selid(men_w_ogm_radar));
    num(u"drawminimap ", chk_state(men_w_ogm_minimap));
    num(u"radarsize ", scr(men_w_ogm_size_radar));
    num(u"radarscale ", scr(men_w_ogm_scale_radar));
    num(u"hud_symbolsize ", scr(men_w_ogm_size_symbol));
    num(u"hud_msgsize ", scr(men_w_ogm_size_msg));
    num(u"autohudscale ", chk_state(men_w_ogm_scale_auto));
    num(u"autoswitch ", chk_state(men_w_ogm_aswitch));
    num(u"autoscreen ", chk_state(men_w_ogm_ascr));
    num(u"dmgindicator ", chk_state(men_w_ogm_dmgindi));
    num(u"deathnoticeimg ", chk_state(men_w_ogm_deathnoticeimg));
    num(u"gore ", scr(men_w_ogm_gore));
    line(u"language ", text_value(men_w_ogm_language ? men_w_ogm_language->getRaw() : String()));
    out.write_line(u"");
    out.write_line(u"// Graphics");
    if (set_dx != 0) {
        // The old driver choice is gone: the renderer falls back to OpenGL,
        // which takes effect at the next program start.
        set_dx = 0;
        set_graphics = u"gl";
        // In states 1 to 4 no dialog is raised and the console line is the only notice. As set_dx
        // is now 0, later saves do not repeat it.
        if (e_state_set < 1 || e_state_set > 4) gui_request(l[14], {l[941]}, l[30], u"");
        con(u"\u00A9255000000Warning: " + l[941]);
    }
    // Taken from the global, not from a widget, and written after the fallback above so that the
    // file already names the new renderer.
    line(u"graphics ", text_value(set_graphics));
    num(u"win ", chk_state(men_w_og_win));
    num(u"vsync ", chk_state(men_w_og_vsync));
    num(u"screen4by3 ", chk_state(men_w_og_4by3));
    num(u"res ", 0);
    num(u"shadows ", scr(men_w_og_shadows));
    num(u"mapshadows ", combo_selid(men_w_og_smap));
    num(u"light ", combo_selid(men_w_og_light));
    num(u"playershadows ", chk_state(men_w_og_splayer));
    num(u"itemshadows ", chk_state(men_w_og_sitem));
    num(u"particles ", scr(men_w_og_particles));
    num(u"bullets ", chk_state(men_w_og_bullets));
    num(u"visibleshots ", chk_state(men_w_og_vshot));
    num(u"tileanimations ", chk_state(men_w_og_tileani));
    num(u"fowdetails ", combo_selid(men_w_og_fow));
    num(u"fowalpha ", scr(men_w_og_fowalpha));
    num(u"render3d ", chk_state(men_w_og_render3d));
    out.write_line(u"");
    out.write_line(u"// Sounds");
    num(u"volume ", scr(men_w_os_volume));
    num(u"voicechat_volume ", scr(men_w_os_voicechat_volume));
    num(u"voicechat_muteall ", chk_state(men_w_os_voicechat_muteall));
    num(u"mapsounds ", chk_state(men_w_os_mapsounds));
    num(u"menumusic ", chk_state(men_w_os_menumusic));
    num(u"soundmode ", opt_sel(men_w_os_soundmode));
    line(u"sounddriver ", text_value(trimstr(men_w_os_driver ? men_w_os_driver->title : String())));
    out.write_line(u"");
    out.write_line(u"// Net");
    line(u"localport ", text_value(input_txt(men_w_on_port)));
    line(u"korb_user ", text_value(input_txt(men_w_on_korbu)));
    num(u"download ", combo_selid(men_w_on_download));
    num(u"cachetimeout ", combo_selid(men_w_on_cachetimeout));
    if (!write_stream(set_sysfolder + u"\\config.cfg", out))
        con(kError + u"failed to write '" + set_sysfolder + u"/config.cfg'");
}

// The settings as the options window shows them.
void fill_options_window() {
    // Without the options window nothing is filled. The helpers below test their widget as well,
    // so a page may lack some of them.
    if (!men_w_o) return;
    auto check = [](const std::shared_ptr<Tgui_chk>& box, int value) {
        if (box) box->state = value;
    };
    auto slide = [](const std::shared_ptr<Tgui_hscr>& bar, int value) {
        if (bar) bar->scr = value;
    };
    auto choose = [](const std::shared_ptr<Tgui_combo>& list, int value) {
        if (list) list->setid(value);
    };
    if (men_w_op_name) men_w_op_name->txt = set_playername;
    check(men_w_op_mark, set_markplayer);
    // Inverted, matching the way write_config stores it.
    check(men_w_op_lefthand, 1 - set_lefthand);
    check(men_w_op_recoil, set_recoil);
    check(men_w_op_wiggle, set_wiggle);
    if (men_w_op_spray) {
        men_w_op_spray->selectspray(set_spraylogo);
        men_w_op_spray->color = set_spraycolor;
    }
    check(men_w_op_pointer_scale, set_cursorautoscale);
    slide(men_w_op_pointer_scale_scr, set_cursormanualscale);
    check(men_w_op_pointer_filtering, set_cursorfilter);
    if (men_w_oc_move) men_w_oc_move->sel = set_movement;
    check(men_w_oc_fastswitch, set_fastswitch);
    if (men_w_oc_grenade) men_w_oc_grenade->sel = set_grenademode;
    check(men_w_oc_controller_chk, set_controller);
    check(men_w_ogm_ahelp, set_autohelp);
    choose(men_w_ogm_radar, set_drawradar);
    check(men_w_ogm_minimap, set_minimap_advanced);
    slide(men_w_ogm_size_radar, set_radarsize);
    slide(men_w_ogm_scale_radar, set_radarscale);
    slide(men_w_ogm_size_symbol, set_hud_symbolsize);
    slide(men_w_ogm_size_msg, set_hud_msgsize);
    check(men_w_ogm_scale_auto, set_autohudscale);
    check(men_w_ogm_aswitch, set_autoswitch);
    check(men_w_ogm_ascr, set_autoscreen);
    check(men_w_ogm_dmgindi, set_dmgindicator);
    check(men_w_ogm_deathnoticeimg, set_deathnoticeimg);
    // Replays are not recorded by this program: the box stays hidden.
    if (men_w_ogm_recordreplay) men_w_ogm_recordreplay->visible = 0;
    slide(men_w_ogm_gore, set_gore);
    check(men_w_og_win, set_win);
    check(men_w_og_vsync, set_vsync);
    check(men_w_og_4by3, set_4by3);
    slide(men_w_og_shadows, set_shadows);
    choose(men_w_og_smap, set_mapshadows);
    choose(men_w_og_light, set_light);
    check(men_w_og_splayer, set_playershadows);
    check(men_w_og_sitem, set_itemshadows);
    slide(men_w_og_particles, set_particles);
    check(men_w_og_bullets, set_bullets);
    check(men_w_og_vshot, set_visibleshots);
    check(men_w_og_tileani, set_tileanimations);
    choose(men_w_og_fow, set_fowdetails);
    slide(men_w_og_fowalpha, set_fowalpha);
    check(men_w_og_render3d, map_rendering);
    slide(men_w_os_volume, set_volume);
    slide(men_w_os_voicechat_volume, set_voicechat_volume);
    check(men_w_os_voicechat_muteall, set_voicechat_muteall);
    check(men_w_os_mapsounds, set_mapsounds);
    check(men_w_os_menumusic, set_menumusic);
    if (men_w_os_soundmode) men_w_os_soundmode->sel = set_soundmode;
    if (men_w_on_port) men_w_on_port->txt = str(static_cast<int32_t>(set_localport));
    if (men_w_on_korbu) men_w_on_korbu->txt = set_korbu;
    if (men_w_on_korbp) men_w_on_korbp->txt = set_korbp;
    choose(men_w_on_download, set_download);
    choose(men_w_on_cachetimeout, set_cachetimeout);
    choose(men_w_og_driver, 0);
    // Has to come before the scroll range is set, which is the number of control rows loaded here.
    menu_loadctrl();
    if (men_w_oc_keys && men_w_oc_keys->vscr) men_w_oc_keys->vscr->maxscr = static_cast<int>(set_ctrl_info.size());
    // Rebuilds the names first, because the selection below is looked up in them.
    menu_updateLanguageSetting();
    if (men_w_ogm_language) {
        // Picks the first entry as a starting point, then looks for the stored language by its raw
        // name.
        men_w_ogm_language->setid(0);
        men_w_ogm_language->setViaRaw(set_language);
    }
    menu_updateAudioDriverSetting();
    choose(men_w_os_driver, 0);
    // The same text as the single entry that menu_updateAudioDriverSetting puts in the list, so
    // setting and list agree.
    set_sounddriver = l[183];
}

// Loads the options for the dialog, the mod lists kept as they are.
void load_options_for_dialog() { modlist_keep_while(menu_loadoptions); }

}  // namespace

// Runs the config scripts of the active client mods in list order and more.cfg last, so where
// several set the same option the later one wins. A mod without a config is passed over silently;
// a failed more.cfg is reported and the options stay as they are.
void menu_loadoptions() {
    for (const auto& mod : set_clientModList) {
        String path = u"mods/" + mod + u"/config.cfg";
        // A mod name comes from a list file: its script must stay in the game folder.
        if (path_is_safe(path)) parse_file(path);
    }
    // Loads the stored login before the comparison below, which needs it to tell whether the
    // account has changed.
    korb_password_load();
    // A stored login that is not the one in use ends the account's session
    // here; the next account step logs in with the stored one.
    if (set_korbu != korb_login_uname || set_korbp != korb_login_upw) {
        // Name, id, mode and update state are cleared together, so no part of the old account's
        // session remains beside the new login.
        korb_uname.clear();
        korb_uid = 0;
        korb_user_mode = 0;
        korb_user_update = 0;
    }
    if (!parse_file(set_sysfolder + u"\\more.cfg"))
        con(kError + u"failed to load '" + set_sysfolder + u"/more.cfg'");
    // The menu music plays only in the client; the server has no channel.
}

void menu_saveoptions() {
    write_controls();
    write_config();
    // write_config stores only the account name; the password is saved separately here.
    korb_password_save();
    Tmo::save_options();
}

// Reads one control row per non-empty line, each made of a quoted command and a quoted label, then
// looks up the keys in Tbind::list. The bindings must be loaded before this runs, or the rows keep
// key 0. If the file cannot be read, the earlier rows stay.
void menu_loadctrl() {
    auto read = read_lines(set_sysfolder + u"\\controls.lst");
    if (!read) {
        con(kError + u"failed to load '" + set_sysfolder + u"\\controls.lst'");
        return;
    }
    const std::vector<String>& lines = *read;
    size_t rows = 0;
    // Counts the non-empty lines so that the three lists can be sized alike at once. The count is
    // an upper limit for row below, which keeps the writes in range.
    for (const auto& line : lines)
        if (!line.empty()) ++rows;
    set_ctrl_bind.assign(rows, String());
    set_ctrl_info.assign(rows, String());
    set_ctrl_key.assign(rows, 0);
    size_t row = 0;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        // The search starts at 1 to pass over the opening quote and find the one that closes the
        // command.
        size_t q = line.find(u'"', 1);
        if (q == String::npos) continue;
        // For the line "jump" "$12" the closing quote is at 5, so the first six characters are
        // taken; mid drops the opening quote and pop_back below the closing one, leaving jump. The
        // label becomes $12 in the same way.
        String command = mid(trimstr(line.substr(0, q + 1)), 1);
        String info = mid(trimstr(line.substr(q + 1)), 1);
        if (!command.empty()) command.pop_back();
        if (!info.empty()) info.pop_back();
        if (info.size() > 1 && info[0] == u'$') {
            // A label such as $12 stands for language entry 12. A number outside 1 to
            // kLanguageEntries - 1 is not looked up and the label stays as written.
            int n = to_int(mid(info, 1));
            if (n > 0 && n < kLanguageEntries) info = l[n];
        }
        set_ctrl_bind[row] = std::move(command);
        set_ctrl_info[row] = std::move(info);
        ++row;
    }
    // A row takes the key of the first binding of its command, whatever the
    // letter case of either.
    for (size_t i = 0; i < rows; ++i) {
        // Blank rows keep key 0, and write_controls leaves them out too.
        if (set_ctrl_bind[i] == u"blank") continue;
        const String command = lower(set_ctrl_bind[i]);
        for (const auto& b : Tbind::list)
            if (lower(b->script) == command) {
                set_ctrl_key[i] = b->key;
                break;
            }
    }
}

// Replaces the user's controls file with the built-in one, then reloads the options window if
// there is one. If the built-in file cannot be opened, nothing is written.
void menu_loadctrldefault() {
    auto in = open_read_stream(u"incbin::sys/controls.cfg");
    if (!in) {
        con(u"\u00A9255000000ERROR: failed to load default control'");
        return;
    }
    MemoryStream out;
    while (!in->eof()) out.write_line(in->read_line());
    write_stream(u"sys/controls.cfg", out);
    if (!men_w_o) return;
    // Marked as hidden so that menu_setoptions takes its reload branch; for a visible window it
    // would only switch the tab and keep the old rows.
    men_w_o->visible = 0;
    load_options_for_dialog();
    menu_setoptions(1);
    men_w_o->visible = 1;
}

namespace {

// The filter window's drop-down lists in the order of the filter file.
std::vector<std::pair<const char16_t*, std::shared_ptr<Tgui_combo>>> filter_lists() {
    // The order is shared with the values array in menu_openfiltermenu, which is matched by
    // position. A new filter has to be added at the same place in both, or the lists show each
    // other's values.
    return {{u"filter_online ", men_w_f_online},         {u"filter_nokorb ", men_w_f_korb},
            {u"filter_nopw ", men_w_f_pw},               {u"filter_players ", men_w_f_player},
            {u"filter_bots ", men_w_f_bots},             {u"filter_notfull ", men_w_f_full},
            {u"filter_fog ", men_w_f_fog},               {u"filter_scripts ", men_w_f_scripts},
            {u"filter_forcelight ", men_w_f_forcelight}, {u"filter_recoil ", men_w_f_recoil},
            {u"filter_offscreendamage ", men_w_f_offscreendamage},
            {u"filter_transfers ", men_w_f_transfers},   {u"filter_mode ", men_w_f_mode}};
}

}  // namespace

void menu_savefilters() {
    // This one test stands for the whole window: its lists and text boxes are used below without
    // tests of their own, so they must be created along with it.
    if (!men_w_f) return;
    MemoryStream out;
    out.write_line(u"// Zentrik Serverlist Filter Configuration");
    // The key ends with a space, so entry 2 of the mode list is written as filter_mode 2.
    for (const auto& [key, list] : filter_lists()) out.write_line(key + str(list->selid()));
    out.write_line(u"filter_name " + text_value(men_w_f_name->txt));
    out.write_line(u"filter_map " + text_value(men_w_f_map->txt));
    if (!write_stream(set_sysfolder + u"\\filters.cfg", out))
        con(kError + u"failed to write '" + set_sysfolder + u"/filters.cfg'");
}

// The filter file is run as a command script. A failure is only reported, and the filters in use
// stay as they were.
void menu_loadfilters() {
    if (!parse_file(set_sysfolder + u"\\filters.cfg"))
        con(kError + u"failed to load '" + set_sysfolder + u"/filters.cfg'");
}

void menu_openfiltermenu() {
    if (!men_w_f) return;
    // An open window is raised without being refilled, so choices not saved yet are kept.
    if (men_w_f->visible) {
        men_w_f->tofront();
        return;
    }
    men_w_f->center(-1000, -1000);
    const int values[] = {set_f_online, set_f_korb,   set_f_pw,      set_f_player,          set_f_bots,
                          set_f_full,   set_f_fog,    set_f_scripts, set_f_forcelight,      set_f_recoil,
                          set_f_offScreenDamage, set_f_hasTransfers, set_f_mode};
    size_t i = 0;
    // Walks both sequences in step; values must hold at least as many numbers as filter_lists()
    // has entries.
    for (const auto& entry : filter_lists()) entry.second->setid(values[i++]);
    men_w_f_name->txt = set_f_name;
    men_w_f_map->txt = set_f_map;
    men_w_f->open();
}

// Shows the number of active filters on the button. A list filter counts when its value is above
// 0, a text filter when it is not empty: two lists set to 1 and 2 plus a map name give "(3)".
void menu_setfilterbutton() {
    int count = 0;
    for (int v : {set_f_korb, set_f_pw, set_f_online, set_f_player, set_f_bots, set_f_full, set_f_fog, set_f_scripts,
                  set_f_forcelight, set_f_recoil, set_f_offScreenDamage, set_f_hasTransfers, set_f_mode})
        if (v > 0) ++count;
    if (!set_f_name.empty()) ++count;
    if (!set_f_map.empty()) ++count;
    if (men_w_n_filter) men_w_n_filter->title = lv(104, {u"(" + str(count) + u")"});
}

// Reads a prefix and a description from each line and offers the descriptions in the server
// dialog's map list. If the file cannot be read, both the globals and the list keep their content.
void menu_loadmaptypes() {
    auto read = read_lines(set_sysfolder + u"\\maptypes.lst");
    if (!read) return;
    const std::vector<String>& lines = *read;
    std::vector<String> prefixes, descriptions;
    for (const auto& line : lines) {
        // Splits at the first blank or tab: "zz Some map" gives the prefix "zz" and the
        // description "Some map". A line that starts with a blank yields an empty prefix and is
        // skipped below.
        size_t cut = line.find_first_of(u" \t");
        if (cut == String::npos) continue;
        String prefix = trimstr(line.substr(0, cut));
        String description = trimstr(line.substr(cut + 1));
        // Both parts are required, so the two lists grow together and one index fits both.
        if (prefix.empty() || description.empty()) continue;
        prefixes.push_back(std::move(prefix));
        descriptions.push_back(std::move(description));
    }
    set_map_prefix = std::move(prefixes);
    // Copied, not moved, because the descriptions are needed again for the drop-down list below.
    set_map_descr = descriptions;
    if (!men_w_svm_show) return;
    // A fixed entry comes first and another last, so description i sits at list position i + 1.
    std::vector<String> choices{l[181]};
    choices.insert(choices.end(), descriptions.begin(), descriptions.end());
    choices.push_back(l[182]);
    men_w_svm_show->combo = std::move(choices);
    men_w_svm_show->setid(0);
}

// Prepares the options window for the given tab but leaves its visible flag alone; showing it is
// up to the caller.
void menu_setoptions(int tab) {
    if (!men_w_o) return;
    // Loads and fills only while the window is not shown. Changing the tab of an open window thus
    // keeps edits that are not saved yet.
    if (men_w_o->visible != 1) {
        load_options_for_dialog();
        // Needs the load above to have run, since it copies the set_ globals into the widgets.
        fill_options_window();
        Tmo::updatelist_options();
    }
    if (men_w_o_tab) {
        men_w_o_tab->sel = tab;
        men_w_o_tab->showTab(tab);
    }
    // Options that cannot change while a game runs are locked then, and the
    // help button is hidden.
    const bool running = e_state_set == 1 || e_state_set == 2;
    if (men_w_o_help) men_w_o_help->visible = running ? 0 : 1;
    const TguiRef locked[] = {men_w_op_spray, men_w_og_tileani,       men_w_on_korbu,
                              men_w_on_korbp, men_w_on_forgotpw,      men_w_on_createaccount,
                              men_w_on_downloadfiles};
    for (const auto& w : locked)
        if (w) w->active = running ? 0 : 1;
    // A window mode chosen on the command line holds for the whole run.
    for (const auto& w : {TguiRef(men_w_og_win), TguiRef(men_w_og_4by3)})
        if (w) w->active = running || cmdl_fullscreen != -1 ? 0 : 1;
    // An open window skips the fill above, so the driver list is rebuilt here whenever tab 4 is
    // chosen.
    if (tab == 4) menu_updateAudioDriverSetting();
}

// Rebuilds the language list as two parallel lists: combo holds the names shown, raw the full
// names used to select and save. Both are cleared, so the caller has to choose an entry again
// afterwards.
void menu_updateLanguageSetting() {
    if (!men_w_ogm_language) return;
    auto& c = *men_w_ogm_language;
    c.combo.clear();
    c.raw.clear();
    for (const auto& name : language_getList()) {
        size_t dash = name.rfind(u'-');
        // Drops a short prefix: "en-English" has its last dash at 2 and shows as "English". With
        // the last dash beyond position 5, as in "my-long-x", the whole name is shown.
        c.combo.push_back(dash != String::npos && dash <= 5 ? name.substr(dash + 1) : name);
        c.raw.push_back(name);
    }
    // With no languages found, one empty entry goes into both lists, so position 0 still exists
    // for the selection that follows.
    if (c.combo.empty()) {
        c.combo.push_back(String());
        c.raw.push_back(String());
    }
}

void menu_updateAudioDriverSetting() {
    // The media layer of the server build reports no audio driver.
    if (!men_w_os_driver) return;
    // The list offers only this one entry, and raw is emptied so that no names from earlier
    // content remain beside it.
    men_w_os_driver->combo = {l[183]};
    men_w_os_driver->raw.clear();
}

}  // namespace zk
