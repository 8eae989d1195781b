// The in-game windows of the client: the menu window with its page widget
// and the two vote lists, the map briefing, the server information, the
// players-and-bans window and the server window. The dedicated server builds
// them at start-up and on every GUI rebuild without ever drawing them; of the
// pages only the vote screen's filling runs there. Also the HUD's small types,
// which have no effect in this build, the colour-code stripper and the script
// fonts.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "client/gui/lists.h"
#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "console/above.h"
#include "core/list.h"
#include "core/text.h"
#include "lua/menu.h"
#include "net/above.h"

namespace zk {

struct Tpl;

// All menus a player opens during a game are pages of this one widget.
// Pages: 1 loading, 2 main menu, 3 leaving, 4 map change, 100 vote screen,
// 120 script menu; 10..62 are the team, buy, radio, bot and building pages
// (client menus). Any other page draws nothing.
struct Tgui_hudmen : Tgui {
    int menu = 0;
    int overn = 0;  // number key of the page button under the mouse this frame
    float rot = 0;
    float loading_rot = 0;
    int playerContext = 0;

    static std::shared_ptr<Tgui_hudmen> Create(const TguiRef& parent, int menu);
    void draw() override;
    void update() override;
    void AutoFit() override {}
    // Closes the menu window; a script menu closes only through its buttons.
    virtual void close();
    // The page button: 1 when it fires this frame (a click while hovered, or
    // its number key for keys 0..9). Key -1 is mouse-only; keys below -1 never
    // react. A width of 0 or less means 240.
    virtual int button(int x, int y, StringView text, int key, StringView info, int enabled, int width,
                       const TImage* image);
    virtual int fbutton(int x, int y, StringView text, int width, int enabled);
    virtual void box(int, int, int, int) {}
    // A weapon button: the item's name, price and image; it buys the item
    // and leaves the menu open.
    virtual int buyWpnButton(int x, int y, int key, int item, int enabled);
    virtual void weaponinfo(int item);
    virtual void moneyinfo();
    // A section page from the server's custom buy layout.
    virtual void custombuy(int section);
    virtual void drawBuySectionPreview(const std::vector<int>& items, int spacing);

    // Refills both vote lists (also in the dedicated server, by `votemenu`).
    static void votesetup();
    // Refills them only while the vote screen is the page of the open window.
    static void updatevotescreen();
    static int getVoteBrightness(int votes);

private:
    void fired();
    void draw_main();
    void draw_vote();
    void draw_script_menu();
    void draw_buy();
    void draw_buy_section();
    void draw_team();
    void draw_look();
    void draw_radio();
    void draw_bots();
    void draw_bot_setting();
    void draw_build();
    void draw_supply();
    // Page 1, then game_team for the local player; the briefing and server
    // information windows close.
    void choose_team(int team, int look);
};

// The lines of the main page's server panel, each "label: value".
std::vector<String> hud_server_facts();
// The sort prefix of a vote row: 99 minus the votes, two digits at least.
String vote_prefix(int votes);

// Windows and widgets built by `hud_menu_setup`.
inline std::shared_ptr<Tgui_win> hud_w, hud_w_br, hud_w_si, hud_w_ban, hud_w_sv;
inline std::shared_ptr<Tgui_hudmen> hud_w_m;
inline std::shared_ptr<Tgui_slist> hud_w_list1, hud_w_list2;
inline std::shared_ptr<Tgui_tb> hud_w_br_tb;
inline std::shared_ptr<Tgui_btn> hud_w_br_close, hud_w_si_close;
inline std::shared_ptr<Tgui_tab> hud_w_ban_tab;
inline std::shared_ptr<Tgui_plist> hud_w_ban_plist;
inline std::shared_ptr<Tgui_list> hud_w_ban_blist;
inline std::shared_ptr<Tgui_btn> hud_w_ban_kick, hud_w_ban_banip, hud_w_ban_banname, hud_w_ban_bankorb,
    hud_w_ban_bansteam, hud_w_ban_remove, hud_w_ban_removeall, hud_w_ban_close;
// 1 after joining until a menu button is used: Escape then leads to the team
// choice.
inline int hud_justjoined = 0;
// The weapon slot chosen with the slot keys (0: none).
inline int hud_slot = 0;
// The tile the building tool points at with its rotation, and the tile of
// the supply building in use.
inline int in_buildx = 0, in_buildy = 0, in_usex = 0, in_usey = 0;
inline float in_buildrot = 0;
// 1 while the local player's building tool is in build mode.
inline int in_buildmode = 0;
// The buy commands of the autobuy file: 1 while a list was read, and the
// lines in file order. Its primary and secondary slot marks are in
// game/maplook.h, where the purchases keep them.
inline int hud_autobuystate = 0;
inline std::vector<String> hud_autobuy;

// The script menu on page 120 (`lua_menu_title`, `lua_menu_style`,
// `lua_menu_button`, `lua_menu_button2`) is in lua/menu.h.
// A script-menu button text as shown: "(text)" is shown as "text" and
// disabled (a final "\)" stays), every "\(" becomes "(".
String hud_script_button(const String& raw, int& enabled);

void hud_menu_setup();
// The Escape key's action on the in-game windows.
void game_escape();
// The console words that open in-game pages (`hud_cmd_...`) are declared in
// console/above.h.
// The server information window shown from its first line, when the server
// sent any.
void hud_open_serverinfo();

// Every colour code ("©" and nine characters) removed.
String hud_advanced_strip(StringView text);

// The HUD's message area of a client: lines of up to four coloured parts,
// each shown until its time is up. Drawing them is a media call without
// effect in this build; the lines are kept all the same, for the HUD to draw.
struct Thud_msg {
    std::array<String, 4> txt;
    std::array<int, 4> r{}, g{}, b{};
    int32_t until = 0;  // the `ms` at which the line goes
    static inline std::shared_ptr<Thud_msg> instance;
    // The lines shown, oldest first, at most constants::kHudMessageLines.
    static inline std::deque<std::shared_ptr<Thud_msg>> list;
    // A notice of one part in that colour, shown for `seconds`; none when
    // that is 0 or less.
    static std::shared_ptr<Thud_msg> add_action(StringView text, int r, int g, int b, int seconds);
    static std::shared_ptr<Thud_msg> add_chat(int, StringView, int, int, int, int) { return instance; }
    static void add_money(int, int) {}
    static void add_kill(int, int, int, int, int, StringView) {}
    static void add_center(StringView, int, int, int, int, int) {}
    // Drops the lines whose time is up.
    static void update();
    static void freeall() { list.clear(); }
    void tintTeamColor(int, const Tpl*) {}
};

// The HUD types below stand for client drawing; their operations have no
// effect in this build.
struct Thud_killCam {
    static inline float killX = 0, killY = 0;
    static inline int active = 0;
    static void showKill(float, float, const Tpl*, int) {}
    static void reset() {}
    static void update() {}
    static void hudFx(float, float, float, float) {}
};
struct thud_cmsg {
    static void Create(const Tpl*, StringView, int) {}
    static void Clear() {}
};
struct Thud_radar_blink {
    static void Create(int, int) {}
    static void freeall() {}
};
struct Thud_voice {
    static inline TList<Thud_voice> list;
    static void Create(int, int, int, int) {}
};
struct Thud_scoreboard {
    static void draw(int) {}
};
struct Thud_contextmenu {
    static inline int opened = 0, openedTimer = 0;
};

inline int hud_weaponswitch_slot() { return 0; }
inline void hud_weaponswitch_scroll() {}
inline void hud_openwindow() {}
inline int hud_specplayer() { return 0; }
inline void hud_getspecplayer() {}
inline void hud_map_create() {}
inline void hud_start() {}
inline void hud_banmenu() {}
inline int hud_isadvanced() { return 0; }
inline void hud_rconcheck() {}
inline void hud_dmgi_reset() {}
inline void hud_jumpspawn() {}
inline void hud_checkscale() {}
inline void hud_chatin() {}
inline void hud_draw() {}
inline void hud_cursorinfo() {}

}  // namespace zk
