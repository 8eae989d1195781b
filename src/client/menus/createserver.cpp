// The create-server dialog: writing the whole server configuration file from
// its controls, and filling it from the settings when it opens.
#include <algorithm>

#include "client/menus/maplist.h"
#include "client/menus/menus.h"
#include "client/menus/modlist.h"
#include "client/menus/windows.h"
#include "console/con.h"
#include "console/options.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/state.h"
#include "core/stream.h"

namespace zk {

namespace {

int state(const std::shared_ptr<Tgui_chk>& box) { return box ? box->state : 0; }
int sel(const std::shared_ptr<Tgui_opt>& group) { return group ? group->sel : 0; }
int selid(const std::shared_ptr<Tgui_combo>& list) { return list ? std::max(0, list->selid()) : 0; }
// A typed text as the file may hold it: the file runs as commands, so the
// text may not end its line or start another command.
String txt(const std::shared_ptr<Tgui_in>& input) { return input ? option_text_safe(input->txt) : String(); }

void set_txt(const std::shared_ptr<Tgui_in>& input, const String& text) {
    if (input) input->txt = text;
}
void set_chk(const std::shared_ptr<Tgui_chk>& box, int on) {
    if (box) box->state = on != 0 ? 1 : 0;
}
void set_combo(const std::shared_ptr<Tgui_combo>& list, int index) {
    if (list) list->setid(index);
}

bool starts_with_quickplay(StringView name) { return name.substr(0, 3) == u"[Q]"; }

// Every control of the dialog but the tab strip and the bottom buttons
// belongs to one tab by its layout group.
void show_tab(int tab) {
    if (!men_w_sv || !men_w_sv->childs) return;
    for (const auto& child : *men_w_sv->childs)
        if (child->group >= 0) child->visible = child->group == tab ? 1 : 0;
    if (men_w_sv_tab) men_w_sv_tab->sel = tab;
    if (tab == 1 && men_w_svm_map) men_w_svm_map->centersel();
}

void fill_from_settings() {
    const String& name = set_sv_name[0];
    set_txt(men_w_svs_name, name);
    set_chk(men_w_svs_quickplay, starts_with_quickplay(name) ? 1 : 0);
    set_txt(men_w_svs_pw, set_sv_password[0]);
    set_txt(men_w_svs_rcon, set_sv_rcon[0]);
    set_txt(men_w_svs_maxplayers, str(set_sv_maxplayers[0]));
    set_txt(men_w_svs_port, str(set_sv_port[0]));
    set_combo(men_w_svs_fow, set_sv_fow[0]);
    set_combo(men_w_svs_voicechat, set_sv_voicechat[0]);
    set_combo(men_w_svs_specmode, set_sv_specmode[0]);
    set_combo(men_w_svs_gamemode, set_sv_gamemode[0]);
    set_chk(men_w_svs_ff, set_sv_ff[0]);
    set_chk(men_w_svs_offline, set_sv_lan[0]);
    set_chk(men_w_svs_korb, set_sv_korbonly[0]);
    set_chk(men_w_svs_mapt, set_sv_maptransfer[0]);
    set_chk(men_w_svs_offscreendmg, set_sv_offscreendamage[0]);
    set_chk(men_w_svs_forcelight, set_sv_forcelight[0]);
    set_chk(men_w_svs_recoil, set_sv_recoil[0]);
    if (men_w_svm_map) {
        // The list shows the map type the drop-down shows: its caption is the
        // filter (a type's description, "All Maps" or "Other Maps").
        men_w_svm_map->Load(men_w_svm_show ? men_w_svm_show->title : String());
        men_w_svm_map->sel = set_sv_map[0];
    }
    set_txt(men_w_sva_tpm, str(set_sv_timelimit[0]));
    set_txt(men_w_sva_winl, str(set_sv_winlimit[0]));
    set_txt(men_w_sva_roundl, str(set_sv_roundlimit[0]));
    set_txt(men_w_sva_tpr, str(set_sv_roundtime[0]));
    set_txt(men_w_sva_freezet, str(set_sv_freezetime[0]));
    set_txt(men_w_sva_buyt, trimfloat(str(set_sv_buytime[0])));
    set_txt(men_w_sva_money, str(set_sv_startmoney[0]));
    set_txt(men_w_sva_tks, str(set_sv_teamkillpenalty[0]));
    set_txt(men_w_sva_hks, str(set_sv_hostagepenalty[0]));
    set_chk(men_w_sva_tkp, set_sv_tkpunish[0]);
    set_chk(men_w_sva_idle, set_sv_idlekick[0]);
    set_chk(men_w_sva_hdmg, set_sv_hostagedmg[0]);
    set_chk(men_w_sva_atb, set_sv_autoteambalance[0]);
    set_chk(men_w_sva_mousespec, set_sv_spectatemouse);
    set_txt(men_w_svb_prefix, set_bot_prefix);
    set_txt(men_w_svb_bots, str(set_bot_count));
    set_chk(men_w_svb_autofill, set_bot_autofill);
    set_chk(men_w_svb_freeslots, set_bot_keepfreeslots);
    if (men_w_svb_team) men_w_svb_team->sel = set_bot_jointeam;
    set_combo(men_w_svb_skill, set_bot_skill);
    set_combo(men_w_svb_weapons, set_bot_weapons);
    if (men_w_svmods_list) men_w_svmods_list->LoadList(0);
    Tmo::updatelist_server();
}

}  // namespace

void menu_saveserveroptions() {
    MemoryStream out;
    const auto line = [&](StringView key, const String& value) { out.write_line(String(key) + value); };
    const auto num = [&](StringView key, int value) { line(key, str(value)); };
    out.write_line(u"// Zentrik Server Configuration");
    out.write_line(u"");
    out.write_line(u"// Server");
    line(u"sv_name ", txt(men_w_svs_name));
    line(u"sv_hostport ", txt(men_w_svs_port));
    line(u"sv_password ", txt(men_w_svs_pw));
    line(u"sv_rcon ", txt(men_w_svs_rcon));
    line(u"sv_maxplayers ", txt(men_w_svs_maxplayers));
    num(u"sv_fow ", selid(men_w_svs_fow));
    num(u"sv_friendlyfire ", state(men_w_svs_ff));
    num(u"sv_lan ", state(men_w_svs_offline));
    num(u"sv_korbonly ", state(men_w_svs_korb));
    num(u"sv_maptransfer ", state(men_w_svs_mapt));
    num(u"sv_offscreendamage ", state(men_w_svs_offscreendmg));
    num(u"sv_forcelight ", state(men_w_svs_forcelight));
    num(u"sv_voicechat ", selid(men_w_svs_voicechat));
    num(u"mp_recoil ", state(men_w_svs_recoil));
    num(u"sv_gamemode ", selid(men_w_svs_gamemode));
    num(u"sv_specmode ", selid(men_w_svs_specmode));
    out.write_line(u"");
    out.write_line(u"// Map");
    // The map line runs as a command: only a name that passes the map-name
    // check goes there; any other leaves the map as configured.
    const String map = men_w_svm_map ? men_w_svm_map->sel : String();
    if (map_name_is_safe(map)) line(u"sv_map ", map);
    out.write_line(u"");
    out.write_line(u"// Settings");
    line(u"mp_timelimit ", txt(men_w_sva_tpm));
    line(u"mp_winlimit ", txt(men_w_sva_winl));
    line(u"mp_roundlimit ", txt(men_w_sva_roundl));
    line(u"mp_roundtime ", txt(men_w_sva_tpr));
    line(u"mp_freezetime ", txt(men_w_sva_freezet));
    line(u"mp_buytime ", txt(men_w_sva_buyt));
    line(u"mp_startmoney ", txt(men_w_sva_money));
    line(u"mp_teamkillpenalty ", txt(men_w_sva_tks));
    line(u"mp_hostagepenalty ", txt(men_w_sva_hks));
    num(u"mp_tkpunish ", state(men_w_sva_tkp));
    num(u"mp_idlekick ", state(men_w_sva_idle));
    num(u"mp_vulnerablehostages ", state(men_w_sva_hdmg));
    num(u"mp_autoteambalance ", state(men_w_sva_atb));
    num(u"mp_spectatemouse ", state(men_w_sva_mousespec));
    out.write_line(u"");
    out.write_line(u"// Bots");
    line(u"bot_prefix ", txt(men_w_svb_prefix));
    line(u"bot_count ", txt(men_w_svb_bots));
    num(u"bot_autofill ", state(men_w_svb_autofill));
    num(u"bot_keepfreeslots ", state(men_w_svb_freeslots));
    num(u"bot_jointeam ", sel(men_w_svb_team));
    num(u"bot_skill ", selid(men_w_svb_skill));
    num(u"bot_weapons ", selid(men_w_svb_weapons));
    out.write_line(u"");
    out.write_line(u"// More");
    Tmo::save_server(&out);
    // The file holds the server and remote-control passwords in clear: a new
    // file is readable by its owner only.
    const auto& bytes = out.bytes();
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!write_file_atomic(set_sysfolder + u"\\server.cfg", data, 0600))
        con(u"\u00A9255000000ERROR: failed to write '" + set_sysfolder + u"/server.cfg'");
    if (men_w_svmods_list) men_w_svmods_list->Apply(0);
}

void menu_setserver(int tab) {
    if (!men_w_sv) return;
    if (men_w_sv->visible != 1) {
        // The dialog only reads the file: its mod line must not change the
        // mod lists.
        modlist_keep_while([] {
            if (e_state_set < 1 || e_state_set > 4) menu_loadserveroptions();
        });
        fill_from_settings();
    }
    show_tab(tab);
    const bool running = e_state_set == 1 || e_state_set == 2;
    men_w_sv->title = running ? l[184] : l[132];
    if (men_w_sv_start) men_w_sv_start->title = running ? l[30] : l[134];
    if (men_w_sv_help) men_w_sv_help->visible = running ? 0 : 1;
    if (men_w_svs_port) men_w_svs_port->active = running ? 0 : 1;
}

}  // namespace zk
