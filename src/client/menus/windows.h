// The main-menu widget tree: every window and the widgets other code reads.
// `menu_setup` builds it at start-up and on every GUI rebuild, and each
// rebuild puts new objects into every global here.
#pragma once

#include <memory>

#include "client/gui/lists.h"
#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "client/menus/browser.h"
#include "client/menus/maplist.h"
#include "client/menus/modlist.h"
#include "client/menus/screens.h"

namespace zk {

// Holds the menu windows and their widgets as shared pointers that the setup functions fill and
// other code reads by name. Being inline variables, they are one set of objects for the whole
// program, and each is null until its window has been built. A setup function assigns the window
// first and then hands it to every widget it creates. Code that keeps its own copy of a pointer
// across a rebuild goes on holding the old widget, so read the global again each time.
void menu_setup_options();
// The language texts and the game mode names must be loaded before this call, since the captions
// and choices are taken from them while the window is built.
void menu_setup_serverfilters();
// Needs the voice chat names of the settings as well as the language texts and mode names. It also
// changes `gui_group` and leaves it at the last page's number.
void menu_setup_createserver();

// Set once the graphics start-up finds the light engine; the options then
// offer the modes that need it. Nothing in this build sets it.
inline int light_engine_supported = 0;

// Competitive login, competitive game, competitive login failure.
inline std::shared_ptr<Tgui_win> men_w_competitive, men_w_c_main, men_w_c_f;
inline std::shared_ptr<Tgui_tb> men_w_competitive_txt, men_w_c_f_txt;
// Declarations are grouped by widget type, so one statement can cover several windows. The first
// three buttons belong to the login window, the next to the game window and the last to the
// failure window.
inline std::shared_ptr<Tgui_btn> men_w_competitive_steam, men_w_competitive_korb, men_w_competitive_cancel,
    men_w_c_main_logout, men_w_c_f_okay;
inline std::shared_ptr<Tgui_tab> men_w_c_main_tab;
inline std::shared_ptr<Tgui_c_serverlist> men_w_c_main_serverlist;
inline std::shared_ptr<Tgui_c_leaderboard> men_w_c_main_leaderboard;
inline std::shared_ptr<Tgui_c_profile> men_w_c_main_profile;

// Replays.
inline std::shared_ptr<Tgui_win> men_w_rpl;
inline std::shared_ptr<Tgui_replaylist> men_w_rpl_list;
inline std::shared_ptr<Tgui_btn> men_w_rpl_play, men_w_rpl_cancel, men_w_rpl_delete;

// Options: window, tabs, bottom buttons and the seven pages.
inline std::shared_ptr<Tgui_win> men_w_o;
inline std::shared_ptr<Tgui_tab> men_w_o_tab;
inline std::shared_ptr<Tgui_btn> men_w_o_okay, men_w_o_cancel, men_w_o_help;
// The seven pages are told apart by prefix, in this order: `men_w_op_`, `men_w_oc_`, `men_w_ogm_`,
// `men_w_og_`, `men_w_os_`, `men_w_on_` and `men_w_om_`. Mind `og` and `ogm`, which are two
// different pages.
inline std::shared_ptr<Tgui_lbl> men_w_op_l1, men_w_op_l2, men_w_op_l3;
inline std::shared_ptr<Tgui_in> men_w_op_name;
inline std::shared_ptr<Tgui_spray> men_w_op_spray;
inline std::shared_ptr<Tgui_pointer> men_w_op_pointer;
inline std::shared_ptr<Tgui_chk> men_w_op_pointer_scale, men_w_op_pointer_filtering, men_w_op_mark, men_w_op_lefthand,
    men_w_op_recoil, men_w_op_wiggle;
// A widget of its own beside the check box `men_w_op_pointer_scale`; only the suffix keeps the two
// names apart.
inline std::shared_ptr<Tgui_hscr> men_w_op_pointer_scale_scr;
inline std::shared_ptr<Tgui_lbl> men_w_oc_l1, men_w_oc_l2;
inline std::shared_ptr<Tgui_opt> men_w_oc_move, men_w_oc_grenade;
inline std::shared_ptr<Tgui_chk> men_w_oc_fastswitch, men_w_oc_controller_chk;
inline std::shared_ptr<Tgui_keys> men_w_oc_keys;
inline std::shared_ptr<Tgui_btn> men_w_oc_controller, men_w_oc_default;
// Each size or scale control has two labels, one with `_l_` and one with `_l2_` in its name. The
// symbol labels end in `_sym` while their control is `men_w_ogm_size_symbol`, so a search for one
// spelling can miss the others.
inline std::shared_ptr<Tgui_lbl> men_w_ogm_l1, men_w_ogm_l2, men_w_ogm_l3, men_w_ogm_l4, men_w_ogm_l5,
    men_w_ogm_size_l_sym, men_w_ogm_size_l2_sym, men_w_ogm_size_l_msg, men_w_ogm_size_l2_msg, men_w_ogm_size_l_radar,
    men_w_ogm_size_l2_radar, men_w_ogm_scale_l_radar, men_w_ogm_scale_l2_radar;
inline std::shared_ptr<Tgui_chk> men_w_ogm_ahelp, men_w_ogm_aswitch, men_w_ogm_ascr, men_w_ogm_dmgindi,
    men_w_ogm_deathnoticeimg, men_w_ogm_recordreplay, men_w_ogm_minimap, men_w_ogm_scale_auto;
inline std::shared_ptr<Tgui_hscr> men_w_ogm_gore, men_w_ogm_size_symbol, men_w_ogm_size_msg, men_w_ogm_size_radar,
    men_w_ogm_scale_radar;
inline std::shared_ptr<Tgui_combo> men_w_ogm_radar, men_w_ogm_language;
inline std::shared_ptr<Tgui_lbl> men_w_og_ldriver, men_w_og_l0, men_w_og_lres, men_w_og_l4by3, men_w_og_l1,
    men_w_og_l2, men_w_og_l3, men_w_og_l4, men_w_og_l5, men_w_og_l6, men_w_og_l7, men_w_og_l8, men_w_og_l9,
    men_w_og_l10;
// These are lists, while `men_w_og_shadows` and `men_w_og_particles` below are sliders, so the two
// kinds are read through different types.
inline std::shared_ptr<Tgui_combo> men_w_og_driver, men_w_og_resolution, men_w_og_light, men_w_og_smap, men_w_og_fow;
inline std::shared_ptr<Tgui_chk> men_w_og_win, men_w_og_vsync, men_w_og_4by3, men_w_og_splayer, men_w_og_sitem,
    men_w_og_bullets, men_w_og_vshot, men_w_og_tileani, men_w_og_render3d;
inline std::shared_ptr<Tgui_hscr> men_w_og_shadows, men_w_og_particles, men_w_og_fowalpha;
inline std::shared_ptr<Tgui_lbl> men_w_os_l1, men_w_os_l2, men_w_os_l3, men_w_os_l4, men_w_os_voicechat_l,
    men_w_os_voicechat_l2;
inline std::shared_ptr<Tgui_hscr> men_w_os_volume, men_w_os_voicechat_volume;
inline std::shared_ptr<Tgui_chk> men_w_os_mapsounds, men_w_os_menumusic, men_w_os_voicechat_muteall;
inline std::shared_ptr<Tgui_opt> men_w_os_soundmode;
inline std::shared_ptr<Tgui_combo> men_w_os_driver;
inline std::shared_ptr<Tgui_info> men_w_os_driver_info, men_w_os_microphone_info;
inline std::shared_ptr<Tgui_lbl> men_w_on_l2, men_w_on_l3, men_w_on_l4, men_w_on_l5, men_w_on_l6;
inline std::shared_ptr<Tgui_in> men_w_on_port, men_w_on_korbu, men_w_on_korbp;
inline std::shared_ptr<Tgui_btn> men_w_on_forgotpw, men_w_on_createaccount, men_w_on_downloadfiles;
inline std::shared_ptr<Tgui_combo> men_w_on_download, men_w_on_cachetimeout;
// This page has the same set of widgets as the create-server page with the prefix `men_w_svmo_`:
// list, info label, input, drop-down list and three buttons. They are separate objects, so a
// change to one page does not reach the other.
inline std::shared_ptr<Tgui_alist> men_w_om_list;
inline std::shared_ptr<Tgui_lbl> men_w_om_info;
inline std::shared_ptr<Tgui_in> men_w_om_in;
inline std::shared_ptr<Tgui_combo> men_w_om_combo;
inline std::shared_ptr<Tgui_btn> men_w_om_save, men_w_om_default, men_w_om_link;
// Gamepad window.
inline std::shared_ptr<Tgui_win> men_w_gpad_diag;
inline std::shared_ptr<Tgui_tab> men_w_gpad_diag_tab;
inline std::shared_ptr<Tgui_btn> men_w_gpad_diag_close;
inline std::shared_ptr<Tgui_gpad_mapping> men_w_gpad_diag_map;
inline std::shared_ptr<Tgui_gpad_diag> men_w_gpad_diag_comp;

// Server browser.
inline std::shared_ptr<Tgui_win> men_w_n;
inline std::shared_ptr<Tgui_tab> men_w_n_tab;
inline std::shared_ptr<Tgui_sl> men_w_n_list;
inline std::shared_ptr<Tgui_btn> men_w_n_filter, men_w_n_refresh, men_w_n_connect, men_w_n_conip;
inline std::shared_ptr<Tgui_in> men_w_n_lanport;

// Connect to address.
inline std::shared_ptr<Tgui_win> men_w_ip;
inline std::shared_ptr<Tgui_in> men_w_ip_in;
inline std::shared_ptr<Tgui_chk> men_w_ip_addfav;
inline std::shared_ptr<Tgui_btn> men_w_ip_connect, men_w_ip_cancel;

// Server details and remote control; the server whose players the details
// window lists.
inline std::shared_ptr<Tgui_win> men_w_sd, men_w_rc;
// The address is signed, so one with its top bit set is negative: the bits 0x80000001 read as
// -2147483647. Compare it with 0 for equality, not with "greater than".
inline int32_t men_w_sd_ip = 0;
// Address and port name the server only together, because several servers can run on one address.
// Set both at the same time. They are plain values, so unlike the widgets they are not replaced by
// new objects.
inline int men_w_sd_port = 0;
// The first two boxes belong to the details window and `men_w_rc_console` to the remote control
// window.
inline std::shared_ptr<Tgui_tb> men_w_sd_general, men_w_sd_plist, men_w_rc_console;
inline std::shared_ptr<Tgui_btn> men_w_sd_okay;
inline std::shared_ptr<Tgui_in> men_w_rc_ip, men_w_rc_pw, men_w_rc_cmd;

// Loading (join).
inline std::shared_ptr<Tgui_win> men_w_l;
inline std::shared_ptr<Tgui_tb> men_w_l_txt;
inline std::shared_ptr<Tgui_btn> men_w_l_okay, men_w_l_cancel;
inline std::shared_ptr<Tgui_joinmen> men_w_l_join;
inline std::shared_ptr<Tgui_in> men_w_l_pw;
inline std::shared_ptr<Tgui_opt> men_w_l_opt;

// Update and news.
inline std::shared_ptr<Tgui_win> men_w_update, men_w_news;
inline std::shared_ptr<Tgui_tb> men_w_update_txt, men_w_news_txt;
inline std::shared_ptr<Tgui_btn> men_w_update_auto, men_w_update_go, men_w_news_go, men_w_news_close;

// Chat.
inline std::shared_ptr<Tgui_win> men_w_chat;
inline std::shared_ptr<Tgui_in> men_w_chat_in;
inline std::shared_ptr<Tgui_tb> men_w_chat_txt;
inline std::shared_ptr<Tgui_list> men_w_chat_users;

// Friends.
inline std::shared_ptr<Tgui_win> men_w_friends;
// The name does not start with `men_w_friends_` like its neighbour below, so a search for that
// prefix misses the list.
inline std::shared_ptr<Tgui_frlist> men_w_friendlist;
inline std::shared_ptr<Tgui_btn> men_w_friends_manage;

// Downloaded files.
inline std::shared_ptr<Tgui_win> men_w_files;
inline std::shared_ptr<Tgui_list> men_w_files_list;
inline std::shared_ptr<Tgui_btn> men_w_files_delete, men_w_files_deleteall, men_w_files_close;

// Quick play.
inline std::shared_ptr<Tgui_win> men_w_quick;
inline std::shared_ptr<Tgui_qp> men_w_quick_qp;
inline std::shared_ptr<Tgui_btn> men_w_quick_cancel, men_w_quick_refresh;

// Server filters.
inline std::shared_ptr<Tgui_win> men_w_f;
// The choices are known by position. All but the mode list take them from one language text each;
// `men_w_f_mode` is put together from the mode names.
inline std::shared_ptr<Tgui_combo> men_w_f_online, men_w_f_pw, men_w_f_korb, men_w_f_player, men_w_f_bots,
    men_w_f_full, men_w_f_fog, men_w_f_scripts, men_w_f_forcelight, men_w_f_recoil, men_w_f_offscreendamage,
    men_w_f_transfers, men_w_f_mode;
// These two filters are typed text and stand on the window's lowest row of inputs, below the
// lists.
inline std::shared_ptr<Tgui_in> men_w_f_name, men_w_f_map;
inline std::shared_ptr<Tgui_btn> men_w_f_okay, men_w_f_cancel;

// Create server: window, tabs and bottom buttons.
inline std::shared_ptr<Tgui_win> men_w_sv;
inline std::shared_ptr<Tgui_tab> men_w_sv_tab;
// The tabs and these buttons are made outside the page groups, so they belong to the window as a
// whole.
inline std::shared_ptr<Tgui_btn> men_w_sv_start, men_w_sv_cancel, men_w_sv_help;
// Page 0, server.
inline std::shared_ptr<Tgui_lbl> men_w_svs_l1, men_w_svs_l2, men_w_svs_l3, men_w_svs_l4, men_w_svs_l5, men_w_svs_l6,
    men_w_svs_l7, men_w_svs_fow_label, men_w_svs_voicechat_lbl;
// Port and player limit use the same input type as the name and the passwords, so the widget type
// does not limit them to numbers.
inline std::shared_ptr<Tgui_in> men_w_svs_name, men_w_svs_pw, men_w_svs_rcon, men_w_svs_port, men_w_svs_maxplayers;
inline std::shared_ptr<Tgui_chk> men_w_svs_quickplay, men_w_svs_ff, men_w_svs_offline, men_w_svs_korb, men_w_svs_mapt,
    men_w_svs_offscreendmg, men_w_svs_forcelight, men_w_svs_recoil;
// Their choices have three sources: language texts for `men_w_svs_fow` and `men_w_svs_specmode`,
// the settings' name table for the voice chat, and the game mode names for `men_w_svs_gamemode`.
inline std::shared_ptr<Tgui_combo> men_w_svs_fow, men_w_svs_voicechat, men_w_svs_gamemode, men_w_svs_specmode;
// Page 1, map.
inline std::shared_ptr<Tgui_lbl> men_w_svm_l;
inline std::shared_ptr<Tgui_combo> men_w_svm_show;
// Loaded while the window is being built, so it is already filled before anyone opens the dialog.
inline std::shared_ptr<Tgui_ml> men_w_svm_map;
// Page 2, settings.
inline std::shared_ptr<Tgui_lbl> men_w_sva_l1, men_w_sva_l2, men_w_sva_l3, men_w_sva_l4, men_w_sva_l5, men_w_sva_l6,
    men_w_sva_l7, men_w_sva_l8, men_w_sva_l9;
// The first seven are filled through an array of their addresses in `menu_setup_createserver`,
// paired by position with the labels `l1` to `l7`. A new input needs a place in that array or a
// `Create` call of its own, as `men_w_sva_tks` and `men_w_sva_hks` have; otherwise it stays null.
inline std::shared_ptr<Tgui_in> men_w_sva_tpm, men_w_sva_winl, men_w_sva_roundl, men_w_sva_tpr, men_w_sva_freezet,
    men_w_sva_buyt, men_w_sva_money, men_w_sva_tks, men_w_sva_hks;
// Listed from top to bottom as on the page, 20 units apart from 315 to 395.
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
// Takes the same place on the page as `men_w_svmo_in`, so at most one of the two should be visible
// at a time.
inline std::shared_ptr<Tgui_combo> men_w_svmo_combo;
inline std::shared_ptr<Tgui_btn> men_w_svmo_save, men_w_svmo_default, men_w_svmo_link;

// Help.
inline std::shared_ptr<Tgui_win> men_w_help;
inline std::shared_ptr<Tgui_tb> men_w_help_txt;
inline std::shared_ptr<Tgui_btn> men_w_help_close, men_w_help_menu;

// Mods (client).
inline std::shared_ptr<Tgui_win> men_w_mod;
// The names of this window have no underscore after `mod`. The create-server dialog's mod page
// uses the prefix `men_w_svmods_` for widgets of its own.
inline std::shared_ptr<Tgui_tb> men_w_modinfo;
inline std::shared_ptr<Tgui_btn> men_w_modapply, men_w_modcancel;
inline std::shared_ptr<Tgui_lbl> men_w_modhint;

}  // namespace zk
