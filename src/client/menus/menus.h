// The client's menus, option files and the menu-side network step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/list.h"
#include "core/text.h"

namespace zk {

void menu_setup();
// Runs the mods' option files, loads the stored login and runs sys/more.cfg.
void menu_loadoptions();
// Rewrites the sv_map line of the server configuration file.
void menu_changeserveroptionsmap();
// Runs the server configuration file (client main menu).
void menu_loadserveroptions();
// Shows the server browser's filter state on its filter button.
void menu_setfilterbutton();
// The network step while no game runs (run states 0 and 4): every datagram
// of the game socket, from the master or from game servers. With 1 the
// connections' idle seconds are counted too.
void menu_net(int timeouts);
// The dispatch of every deliverable datagram, and the once-a-second idle
// count that frees connections silent for 11 seconds.
void menu_net_process();
void menu_net_timeouts();
// The client's half of the join: message 252 from the joined server.
int menu_net_join();

// ---- online-network windows ----

// The news window: its lines and whether it is open.
struct NewsWindow {
    std::vector<String> lines;
    bool open = false;
};
inline NewsWindow men_w_news;
void menu_news_clear();
void menu_news_add(const String& line);
void menu_news_show();

// The update window: title, text lines, the visible update button, and
// whether it is open (opened centred, or brought to the front when it was).
struct UpdateWindow {
    String title;
    std::vector<String> lines;
    bool go_visible = false;
    bool open = false;
    bool centred = false;
    int raised = 0;
};
inline UpdateWindow men_w_update;

// Shows a help topic in the help window (a web link changes nothing); the
// last topic asked for.
void menu_helplink(const String& topic);
inline String men_helptopic;

// The server browser's internet list has arrived: title "Servers" and a
// refreshed list.
void menu_serverlist_arrived();
inline String men_w_sv_title;

// The client's friend list, as the online network fills it.
struct Tfriend {
    String name;
    int32_t id = 0;
    int online = 0, playing = 0;
    int32_t ip = 0;
    int port = 0;
};
struct Tgui_frlist {
    static inline int mode = 0, loaded = 0, updated = 0;
    static inline String mode_user;
    static inline TList<Tfriend> list;
    // The friend of that id (made when missing), its name set.
    static std::shared_ptr<Tfriend> addfriend(const String& name, int32_t id, int flag);
    static void setfriendname(const String& name, int32_t id);
};

// ---- client option files ----

// Writes <sys>/controls.cfg and <sys>/config.cfg from the options dialog,
// stores the account login and writes <sys>/more.cfg.
void menu_saveoptions();
// Reads <sys>/controls.lst into the control rows.
void menu_loadctrl();
// Copies the built-in default controls to sys/controls.cfg and refills the
// options dialog.
void menu_loadctrldefault();
// Writes <sys>/filters.cfg from the filter window; runs it.
void menu_savefilters();
void menu_loadfilters();
// Fills the filter window from the filter settings and opens it.
void menu_openfiltermenu();
// Reads <sys>/maptypes.lst into the map types and the map-type choice.
void menu_loadmaptypes();
// Fills the options dialog from the settings when it is closed, then shows
// a tab (0 player .. 5 net, 6 the further options).
void menu_setoptions(int tab);
void menu_updateLanguageSetting();
void menu_updateAudioDriverSetting();

// Map types: name prefixes and their descriptions, in file order.
inline std::vector<String> set_map_prefix, set_map_descr;
// Control rows: command, description and bound key (0: none).
inline std::vector<String> set_ctrl_bind, set_ctrl_info;
inline std::vector<int> set_ctrl_key;

// A drop-down list: its entries, the raw value of each entry (the entry
// itself unless set) and the selected index.
struct MenuChoice {
    std::vector<String> entries;
    std::vector<String> raw;
    int sel = 0;
    String shown() const { return sel >= 0 && static_cast<size_t>(sel) < entries.size() ? entries[sel] : String(); }
};

// What the dialogs' controls hold. The server build draws no widgets; the
// readers and writers of the option files work on these values, and the
// fill functions copy the settings into them as the dialogs do.
struct OptionsDialog {
    bool visible = false;
    int tab = 0;
    bool help_visible = true;
    // The controls that cannot change while a game runs are disabled.
    bool game_locked = false;
    // Player
    String name, spraylogo;
    int markplayer = 0, lefthand_box = 0, recoil = 0, wiggle = 0, spraycolor = 0;
    int ch_autoscale = 0, ch_manualscale = 0, ch_filtered = 0;
    // Controls
    int relativemovement = 0, hud_fastswitch = 0, grenademode = 0, controller = 0;
    // Game
    int ah = 0, drawminimap = 0, radarsize = 0, radarscale = 0, hud_symbolsize = 0, hud_msgsize = 0;
    int autohudscale = 0, autoswitch = 0, autoscreen = 0, dmgindicator = 0, deathnoticeimg = 0, gore = 0;
    MenuChoice drawradar, language;
    // Graphics
    int win = 0, vsync = 0, screen4by3 = 0, shadows = 0, playershadows = 0, itemshadows = 0, particles = 0;
    int bullets = 0, visibleshots = 0, tileanimations = 0, fowalpha = 0, render3d = 0;
    MenuChoice mapshadows, light, fowdetails;
    // Sounds
    int volume = 0, voicechat_volume = 0, voicechat_muteall = 0, mapsounds = 0, menumusic = 0, soundmode = 0;
    MenuChoice sounddriver;
    // Net
    String localport, korb_user, korb_password;
    MenuChoice download, cachetimeout;
};
inline OptionsDialog men_w_o;

// The server browser's filter button caption.
inline String men_filterbutton_caption;

}  // namespace zk
