// The client's option files: the options and controls written from the
// options dialog, the more-options file of the option registry, the server
// list filters, the control list and the map types. Every file is a command
// script or a plain list, written whole through a temporary file.
#include <string_view>

#include "client/gui/keys.h"
#include "client/menus/menus.h"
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
#include "core/seams.h"
#include "core/state.h"
#include "core/stream.h"

namespace zk {

namespace {

const String kError = u"\u00A9255000000ERROR: ";

bool write_stream(const String& path, MemoryStream& out) { return write_file_atomic(path, out.bytes()); }

// A text written after its command word without quotes: the file is run as
// commands again, so the text may not end its command or start another.
String text_value(StringView text) { return option_text_safe(text); }

void write_controls() {
    MemoryStream out;
    out.write_line(u"// Zentrik Controls");
    for (size_t i = 0; i < set_ctrl_bind.size() && i < set_ctrl_key.size(); ++i) {
        if (set_ctrl_key[i] <= 0 || set_ctrl_key[i] >= kKeyCodes || set_ctrl_bind[i] == u"blank") continue;
        Tbind::freecmd(set_ctrl_bind[i]);
        out.write_line(u"bind \"" + keyname[set_ctrl_key[i]] + u"\" \"" + set_ctrl_bind[i] + u"\"");
    }
    if (!write_stream(set_sysfolder + u"\\controls.cfg", out))
        con(kError + u"failed to write '" + set_sysfolder + u"/controls.cfg'");
}

void write_config() {
    const OptionsDialog& d = men_w_o;
    MemoryStream out;
    auto line = [&](StringView key, const String& value) { out.write_line(String(key) + value); };
    auto num = [&](StringView key, int value) { line(key, str(value)); };
    out.write_line(u"// Zentrik Configuration");
    out.write_line(u"");
    out.write_line(u"// Player");
    line(u"name ", text_value(trimstrlen(d.name, 25)));
    num(u"markplayer ", d.markplayer);
    num(u"lefthand ", 1 - d.lefthand_box);
    num(u"recoil ", d.recoil);
    num(u"wiggle ", d.wiggle);
    line(u"spraylogo ", text_value(trimstrlen(d.spraylogo, 50)));
    num(u"spraycolor ", d.spraycolor);
    num(u"ch_autoscale ", d.ch_autoscale);
    num(u"ch_manualscale ", d.ch_manualscale);
    num(u"ch_filtered ", d.ch_filtered);
    out.write_line(u"");
    out.write_line(u"// Controls");
    num(u"relativemovement ", d.relativemovement);
    num(u"hud_fastswitch ", d.hud_fastswitch);
    num(u"grenademode ", d.grenademode);
    num(u"controller ", d.controller);
    // The gamepad state belongs to the input layer, which reads nothing in
    // this build.
    set_controller = static_cast<uint8_t>(d.controller);
    out.write_line(u"");
    out.write_line(u"// Game");
    num(u"ah ", d.ah);
    num(u"drawradar ", d.drawradar.sel);
    num(u"drawminimap ", d.drawminimap);
    num(u"radarsize ", d.radarsize);
    num(u"radarscale ", d.radarscale);
    num(u"hud_symbolsize ", d.hud_symbolsize);
    num(u"hud_msgsize ", d.hud_msgsize);
    num(u"autohudscale ", d.autohudscale);
    num(u"autoswitch ", d.autoswitch);
    num(u"autoscreen ", d.autoscreen);
    num(u"dmgindicator ", d.dmgindicator);
    num(u"deathnoticeimg ", d.deathnoticeimg);
    num(u"gore ", d.gore);
    String language = d.language.sel >= 0 && static_cast<size_t>(d.language.sel) < d.language.raw.size()
                          ? d.language.raw[d.language.sel]
                          : d.language.shown();
    line(u"language ", text_value(language));
    out.write_line(u"");
    out.write_line(u"// Graphics");
    if (set_dx != 0) {
        // The old driver choice is gone: the renderer falls back to OpenGL,
        // which takes effect at the next program start.
        set_dx = 0;
        set_graphics = u"gl";
        con(u"\u00A9255000000Warning: " + l[941]);
    }
    line(u"graphics ", text_value(set_graphics));
    num(u"win ", d.win);
    num(u"vsync ", d.vsync);
    num(u"screen4by3 ", d.screen4by3);
    num(u"res ", 0);
    num(u"shadows ", d.shadows);
    num(u"mapshadows ", d.mapshadows.sel);
    num(u"light ", d.light.sel);
    num(u"playershadows ", d.playershadows);
    num(u"itemshadows ", d.itemshadows);
    num(u"particles ", d.particles);
    num(u"bullets ", d.bullets);
    num(u"visibleshots ", d.visibleshots);
    num(u"tileanimations ", d.tileanimations);
    num(u"fowdetails ", d.fowdetails.sel);
    num(u"fowalpha ", d.fowalpha);
    num(u"render3d ", d.render3d);
    out.write_line(u"");
    out.write_line(u"// Sounds");
    num(u"volume ", d.volume);
    num(u"voicechat_volume ", d.voicechat_volume);
    num(u"voicechat_muteall ", d.voicechat_muteall);
    num(u"mapsounds ", d.mapsounds);
    num(u"menumusic ", d.menumusic);
    num(u"soundmode ", d.soundmode);
    line(u"sounddriver ", text_value(trimstr(d.sounddriver.shown())));
    out.write_line(u"");
    out.write_line(u"// Net");
    line(u"localport ", text_value(d.localport));
    line(u"korb_user ", text_value(d.korb_user));
    num(u"download ", d.download.sel);
    num(u"cachetimeout ", d.cachetimeout.sel);
    if (!write_stream(set_sysfolder + u"\\config.cfg", out))
        con(kError + u"failed to write '" + set_sysfolder + u"/config.cfg'");
}

// The settings as the options dialog shows them.
void fill_options_dialog() {
    OptionsDialog& d = men_w_o;
    d.name = set_playername;
    d.markplayer = set_markplayer;
    d.lefthand_box = 1 - set_lefthand;
    d.recoil = set_recoil;
    d.wiggle = set_wiggle;
    d.spraylogo = set_spraylogo;
    d.spraycolor = set_spraycolor;
    d.ch_autoscale = set_cursorautoscale;
    d.ch_manualscale = set_cursormanualscale;
    d.ch_filtered = set_cursorfilter;
    d.relativemovement = set_movement;
    d.hud_fastswitch = set_fastswitch;
    d.grenademode = set_grenademode;
    d.controller = set_controller;
    d.ah = set_autohelp;
    d.drawradar.sel = set_drawradar;
    d.drawminimap = set_minimap_advanced;
    d.radarsize = set_radarsize;
    d.radarscale = set_radarscale;
    d.hud_symbolsize = set_hud_symbolsize;
    d.hud_msgsize = set_hud_msgsize;
    d.autohudscale = set_autohudscale;
    d.autoswitch = set_autoswitch;
    d.autoscreen = set_autoscreen;
    d.dmgindicator = set_dmgindicator;
    d.deathnoticeimg = set_deathnoticeimg;
    d.gore = set_gore;
    d.win = set_win;
    d.vsync = set_vsync;
    d.screen4by3 = set_4by3;
    d.shadows = set_shadows;
    d.mapshadows.sel = set_mapshadows;
    d.light.sel = set_light;
    d.playershadows = set_playershadows;
    d.itemshadows = set_itemshadows;
    d.particles = set_particles;
    d.bullets = set_bullets;
    d.visibleshots = set_visibleshots;
    d.tileanimations = set_tileanimations;
    d.fowdetails.sel = set_fowdetails;
    d.fowalpha = set_fowalpha;
    d.render3d = map_rendering;
    d.volume = set_volume;
    d.voicechat_volume = set_voicechat_volume;
    d.voicechat_muteall = set_voicechat_muteall;
    d.mapsounds = set_mapsounds;
    d.menumusic = set_menumusic;
    d.soundmode = set_soundmode;
    d.localport = str(static_cast<int32_t>(set_localport));
    d.korb_user = set_korbu;
    d.korb_password = set_korbp;
    d.download.sel = set_download;
    d.cachetimeout.sel = set_cachetimeout;
    menu_loadctrl();
    menu_updateLanguageSetting();
    d.language.sel = 0;
    for (size_t i = 0; i < d.language.raw.size(); ++i)
        if (d.language.raw[i] == set_language) d.language.sel = static_cast<int>(i);
    menu_updateAudioDriverSetting();
    d.sounddriver.sel = 0;
    set_sounddriver = l[183];
}

}  // namespace

void menu_loadoptions() {
    for (const auto& mod : set_clientModList) {
        String path = u"mods/" + mod + u"/config.cfg";
        // A mod name comes from a list file: its script must stay in the game folder.
        if (path_is_safe(path)) parse_file(path);
    }
    korb_password_load();
    if (!parse_file(set_sysfolder + u"\\more.cfg"))
        con(kError + u"failed to load '" + set_sysfolder + u"/more.cfg'");
    // The menu music plays only in the client; the server has no channel.
}

void menu_saveoptions() {
    write_controls();
    write_config();
    korb_password_save();
    Tmo::save_options();
}

void menu_loadctrl() {
    auto read = read_lines(set_sysfolder + u"\\controls.lst");
    if (!read) {
        con(kError + u"failed to load '" + set_sysfolder + u"\\controls.lst'");
        return;
    }
    const std::vector<String>& lines = *read;
    size_t rows = 0;
    for (const auto& line : lines)
        if (!line.empty()) ++rows;
    set_ctrl_bind.assign(rows, String());
    set_ctrl_info.assign(rows, String());
    set_ctrl_key.assign(rows, 0);
    size_t row = 0;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        size_t q = line.find(u'"', 1);
        if (q == String::npos) continue;
        String command = mid(trimstr(line.substr(0, q + 1)), 1);
        String info = mid(trimstr(line.substr(q + 1)), 1);
        if (!command.empty()) command.pop_back();
        if (!info.empty()) info.pop_back();
        if (info.size() > 1 && info[0] == u'$') {
            int n = to_int(mid(info, 1));
            if (n > 0 && n < kLanguageEntries) info = l[n];
        }
        set_ctrl_bind[row] = std::move(command);
        set_ctrl_info[row] = std::move(info);
        ++row;
    }
    for (size_t i = 0; i < rows; ++i)
        if (set_ctrl_bind[i] != u"blank") set_ctrl_key[i] = Tbind::find_key(set_ctrl_bind[i]);
}

void menu_loadctrldefault() {
    auto in = open_read_stream(u"incbin::sys/controls.cfg");
    if (!in) {
        con(u"\u00A9255000000ERROR: failed to load default control'");
        return;
    }
    MemoryStream out;
    while (!in->eof()) out.write_line(in->read_line());
    write_stream(u"sys/controls.cfg", out);
    men_w_o.visible = false;
    menu_loadoptions();
    menu_setoptions(1);
    men_w_o.visible = true;
}

namespace {

// The filter window's drop-down lists in the order of the filter file.
std::vector<std::pair<const char16_t*, std::shared_ptr<Tgui_combo>>> filter_lists() {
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
    if (!men_w_f) return;
    MemoryStream out;
    out.write_line(u"// Zentrik Serverlist Filter Configuration");
    for (const auto& [key, list] : filter_lists()) out.write_line(key + str(list->selid()));
    out.write_line(u"filter_name " + text_value(men_w_f_name->txt));
    out.write_line(u"filter_map " + text_value(men_w_f_map->txt));
    if (!write_stream(set_sysfolder + u"\\filters.cfg", out))
        con(kError + u"failed to write '" + set_sysfolder + u"/filters.cfg'");
}

void menu_loadfilters() {
    if (!parse_file(set_sysfolder + u"\\filters.cfg"))
        con(kError + u"failed to load '" + set_sysfolder + u"/filters.cfg'");
}

void menu_openfiltermenu() {
    if (!men_w_f) return;
    if (men_w_f->visible) {
        men_w_f->tofront();
        return;
    }
    men_w_f->center(-1000, -1000);
    const int values[] = {set_f_online, set_f_korb,   set_f_pw,      set_f_player,          set_f_bots,
                          set_f_full,   set_f_fog,    set_f_scripts, set_f_forcelight,      set_f_recoil,
                          set_f_offScreenDamage, set_f_hasTransfers, set_f_mode};
    size_t i = 0;
    for (const auto& entry : filter_lists()) entry.second->setid(values[i++]);
    men_w_f_name->txt = set_f_name;
    men_w_f_map->txt = set_f_map;
    men_w_f->open();
}

void menu_setfilterbutton() {
    int count = 0;
    for (int v : {set_f_korb, set_f_pw, set_f_online, set_f_player, set_f_bots, set_f_full, set_f_fog, set_f_scripts,
                  set_f_forcelight, set_f_recoil, set_f_offScreenDamage, set_f_hasTransfers, set_f_mode})
        if (v > 0) ++count;
    if (!set_f_name.empty()) ++count;
    if (!set_f_map.empty()) ++count;
    men_filterbutton_caption = lv(104, {u"(" + str(count) + u")"});
}

void menu_loadmaptypes() {
    auto read = read_lines(set_sysfolder + u"\\maptypes.lst");
    if (!read) return;
    const std::vector<String>& lines = *read;
    std::vector<String> prefixes, descriptions;
    for (const auto& line : lines) {
        size_t cut = line.find_first_of(u" \t");
        if (cut == String::npos) continue;
        String prefix = trimstr(line.substr(0, cut));
        String description = trimstr(line.substr(cut + 1));
        if (prefix.empty() || description.empty()) continue;
        prefixes.push_back(std::move(prefix));
        descriptions.push_back(std::move(description));
    }
    set_map_prefix = std::move(prefixes);
    set_map_descr = descriptions;
    if (!men_w_svm_show) return;
    std::vector<String> choices{l[181]};
    choices.insert(choices.end(), descriptions.begin(), descriptions.end());
    choices.push_back(l[182]);
    men_w_svm_show->combo = std::move(choices);
    men_w_svm_show->setid(0);
}

void menu_setoptions(int tab) {
    OptionsDialog& d = men_w_o;
    if (!d.visible) {
        menu_loadoptions();
        fill_options_dialog();
        Tmo::updatelist_options();
    }
    d.tab = tab;
    bool running = e_state_set == 1 || e_state_set == 2;
    d.help_visible = !running;
    d.game_locked = running;
    if (tab == 4) menu_updateAudioDriverSetting();
}

void menu_updateLanguageSetting() {
    MenuChoice& c = men_w_o.language;
    c.entries.clear();
    c.raw.clear();
    for (const auto& name : language_getList()) {
        size_t dash = name.rfind(u'-');
        c.entries.push_back(dash != String::npos && dash <= 5 ? name.substr(dash + 1) : name);
        c.raw.push_back(name);
    }
    if (c.entries.empty()) {
        c.entries.push_back(String());
        c.raw.push_back(String());
    }
}

void menu_updateAudioDriverSetting() {
    // The media layer of the server build reports no audio driver.
    men_w_o.sounddriver.entries = {l[183]};
    men_w_o.sounddriver.raw.clear();
}

}  // namespace zk
