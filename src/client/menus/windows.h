// The main-menu windows built so far: the server filters, the create-server
// dialog, the help window and the mods window. `menu_setup` builds them at
// start-up and on every GUI rebuild.
#pragma once

#include <memory>

#include "client/gui/lists.h"
#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "client/menus/maplist.h"
#include "client/menus/modlist.h"

namespace zk {

void menu_setup_serverfilters();
void menu_setup_createserver();

// Server filters.
inline std::shared_ptr<Tgui_win> men_w_f;
inline std::shared_ptr<Tgui_combo> men_w_f_online, men_w_f_pw, men_w_f_korb, men_w_f_player, men_w_f_bots,
    men_w_f_full, men_w_f_fog, men_w_f_scripts, men_w_f_forcelight, men_w_f_recoil, men_w_f_offscreendamage,
    men_w_f_transfers, men_w_f_mode;
inline std::shared_ptr<Tgui_in> men_w_f_name, men_w_f_map;
inline std::shared_ptr<Tgui_btn> men_w_f_okay, men_w_f_cancel;

// Create server: window, tabs and bottom buttons.
inline std::shared_ptr<Tgui_win> men_w_sv;
inline std::shared_ptr<Tgui_tab> men_w_sv_tab;
inline std::shared_ptr<Tgui_btn> men_w_sv_start, men_w_sv_cancel, men_w_sv_help;
// Page 0, server.
inline std::shared_ptr<Tgui_lbl> men_w_svs_l1, men_w_svs_l2, men_w_svs_l3, men_w_svs_l4, men_w_svs_l5, men_w_svs_l6,
    men_w_svs_l7, men_w_svs_fow_label, men_w_svs_voicechat_lbl;
inline std::shared_ptr<Tgui_in> men_w_svs_name, men_w_svs_pw, men_w_svs_rcon, men_w_svs_port, men_w_svs_maxplayers;
inline std::shared_ptr<Tgui_chk> men_w_svs_quickplay, men_w_svs_ff, men_w_svs_offline, men_w_svs_korb, men_w_svs_mapt,
    men_w_svs_offscreendmg, men_w_svs_forcelight, men_w_svs_recoil;
inline std::shared_ptr<Tgui_combo> men_w_svs_fow, men_w_svs_voicechat, men_w_svs_gamemode, men_w_svs_specmode;
// Page 1, map.
inline std::shared_ptr<Tgui_lbl> men_w_svm_l;
inline std::shared_ptr<Tgui_combo> men_w_svm_show;
inline std::shared_ptr<Tgui_ml> men_w_svm_map;
// Page 2, settings.
inline std::shared_ptr<Tgui_lbl> men_w_sva_l1, men_w_sva_l2, men_w_sva_l3, men_w_sva_l4, men_w_sva_l5, men_w_sva_l6,
    men_w_sva_l7, men_w_sva_l8, men_w_sva_l9;
inline std::shared_ptr<Tgui_in> men_w_sva_tpm, men_w_sva_winl, men_w_sva_roundl, men_w_sva_tpr, men_w_sva_freezet,
    men_w_sva_buyt, men_w_sva_money, men_w_sva_tks, men_w_sva_hks;
inline std::shared_ptr<Tgui_chk> men_w_sva_tkp, men_w_sva_idle, men_w_sva_hdmg, men_w_sva_atb, men_w_sva_mousespec;
// Page 3, bots.
inline std::shared_ptr<Tgui_lbl> men_w_svb_l1, men_w_svb_l2, men_w_svb_l3, men_w_svb_l4, men_w_svb_l5;
inline std::shared_ptr<Tgui_in> men_w_svb_prefix, men_w_svb_bots;
inline std::shared_ptr<Tgui_chk> men_w_svb_autofill, men_w_svb_freeslots;
inline std::shared_ptr<Tgui_opt> men_w_svb_team;
inline std::shared_ptr<Tgui_combo> men_w_svb_skill, men_w_svb_weapons;
// Page 5, more settings.
inline std::shared_ptr<Tgui_alist> men_w_svmo_list;
inline std::shared_ptr<Tgui_lbl> men_w_svmo_info;
inline std::shared_ptr<Tgui_in> men_w_svmo_in;
inline std::shared_ptr<Tgui_combo> men_w_svmo_combo;
inline std::shared_ptr<Tgui_btn> men_w_svmo_save, men_w_svmo_default, men_w_svmo_link;

// Help.
inline std::shared_ptr<Tgui_win> men_w_help;
inline std::shared_ptr<Tgui_tb> men_w_help_txt;
inline std::shared_ptr<Tgui_btn> men_w_help_close, men_w_help_menu;

// Mods (client).
inline std::shared_ptr<Tgui_win> men_w_mod;
inline std::shared_ptr<Tgui_tb> men_w_modinfo;
inline std::shared_ptr<Tgui_btn> men_w_modapply, men_w_modcancel;
inline std::shared_ptr<Tgui_lbl> men_w_modhint;

}  // namespace zk
