// The in-game menu page widget: sizing and titling its window, the page
// buttons, the main page, the loading pages, the vote screen, the script menu
// and the Escape key. Immediate mode: every page rebuilds its texts each frame
// and each button acts in the frame it fires.
#include <algorithm>

#include "client/gui/above.h"
#include "client/gui/console_window.h"
#include "client/gui/hud.h"
#include "client/gui/hudpages.h"
#include "client/gui/input.h"
#include "client/gui/radial.h"
#include "console/parse.h"
#include "console/settings.h"
#include "console/vote.h"
#include "core/commandline.h"
#include "core/declared_media.h"
#include "core/frameclock.h"
#include "core/language.h"
#include "core/netaddr.h"
#include "core/state.h"
#include "game/above.h"
#include "game/game.h"
#include "game/modes.h"
#include "game/player.h"
#include "game/stats.h"
#include "lua/lua_host.h"
#include "net/leaderboard.h"
#include "net/net.h"
#include "net/rcon.h"
#include "net/server_start.h"
#include "world/mapcycle.h"
#include "world/mapfile.h"

namespace zk {

namespace {

// Maps a page number to its window title; update() calls this on each run, so a change of menu
// alone is enough to retitle the window. Pages 21 to 26 join the title of page 20 with a section
// name. A number that is not listed gives an empty title.
String page_title(int menu) {
    switch (menu) {
        case 1: return l[170];
        case 2: return l[231];
        case 3: return l[286];
        case 4: return l[289];
        case 10: return l[291];
        case 11:
        // The team name is still open here, so the title ends in " - "; draw_look() replaces it
        // with the full one when the page draws.
        case 12: return l[291] + u" - ";
        case 20: return l[308];
        case 21: return l[308] + u" - " + l[309];
        case 22: return l[308] + u" - " + l[310];
        case 23: return l[308] + u" - " + l[311];
        case 24: return l[308] + u" - " + l[312];
        case 25: return l[308] + u" - " + l[313];
        case 26: return l[308] + u" - " + l[316];
        case 40: return l[319];
        case 41: return l[320];
        case 42: return l[321];
        case 50: return l[163];
        case 51: return l[362];
        case 52: return l[363];
        case 60: return l[372];
        case 61:
        case 62: return l[373];
        case 100: return l[235];
        case 120: return lua_menu_title;
        default: return u"";
    }
}

// Hides or shows both vote lists together with their scroll bars, which carry a visible flag of
// their own. A list that does not exist yet is skipped.
void set_list_visible(int visible) {
    for (const auto& list : {hud_w_list1, hud_w_list2}) {
        if (!list) continue;
        list->visible = visible;
        list->vscr->visible = visible;
    }
}

int local_id() { return player_self(); }

// A name the vote screen may put between double quotes in a command line:
// one that cannot end the quote, start another command or hold control
// characters. Names come from the server and cannot be trusted.
bool quotable(StringView name) {
    return std::none_of(name.begin(), name.end(), [](char16_t c) { return c == u'"' || c == u';' || c < 32; });
}

// Leaves the game from the menu: the host ends its game, a client leaves.
void leave_from_menu() {
    // e_leave stays 1 once a leave has begun, so a second press before the game has ended does not
    // call game_leave again.
    if (e_leave == 1) return;
    game_leave(local_id(), e_server == 1 ? 4 : 0, 1, u"");
    e_leave = 1;
    if (e_leavetimer) e_leavetimer->reset(0);
}

}  // namespace

// Builds the panel's lines afresh on each call, so they follow the settings live. The order
// matters: draw_main() takes the last line for the clickable favourite line, so a new fact has to
// go in before it. A host gets 15 lines; a client gets two more, the address near the top and the
// favourite at the end.
std::vector<String> hud_server_facts() {
    const bool host = e_server == 1;
    const auto onoff = [](int v) { return String(v != 0 ? u"On" : u"Off"); };
    const auto num = [](int v) { return str(static_cast<int32_t>(v)); };
    std::vector<String> out;
    out.push_back(l[281] + u": " + set_sv_name[1]);
    if (!host) out.push_back(l[282] + u": " + ip_to_dotted(e_server_ip) + u":" + num(e_server_port));
    out.push_back(l[945] + u": " + GetOSName(getos()));
    // The host shows its own frame rate, a client the tick figure held in e_server_ticks.
    out.push_back(l[946] + u": " + num(host ? fps : e_server_ticks));
    out.push_back(l[200] + u": " + map_name);
    int players = 0, bots = 0;
    for (const auto& p : Tpl::list) {
        ++players;
        // The host reads the bot flag directly; on a client a bot is recognised by the ping value
        // 65534.
        if (host ? p->bot != 0 : p->ping == 65534) ++bots;
    }
    String line = num(players) + u"/" + num(set_sv_maxplayers[1]);
    if (bots == 1) line += u" (1 " + l[229] + u")";
    else if (bots > 1) line += u" (" + num(bots) + u" " + l[163] + u")";
    out.push_back(l[201] + u": " + line);
    const int mode = set_sv_gamemode[1];
    out.push_back(l[145] + u": " + (gmode_name.valid(mode) ? gmode_name[mode] : num(mode)));
    out.push_back(l[140] + u": " + onoff(set_sv_ff[1]));
    out.push_back(l[890] + u": " + onoff(set_sv_forcelight[1]));
    out.push_back(l[930] + u": " + num(set_sv_voicechat[1]));
    out.push_back(l[139] + u": " + num(set_sv_fow[1]));
    out.push_back(l[900] + u": " + onoff(set_sv_recoil[1]));
    out.push_back(l[959] + u": " + onoff(set_sv_offscreendamage[1]));
    out.push_back(l[961] + u": " + onoff(set_sv_physics[1]));
    out.push_back(l[947] + u": " + onoff(lua_activehooks > 0 ? 1 : 0));
    // The two max calls keep the figures usable at zero: a compensation of 0 reads 1ms instead of
    // 0ms, and a divisor of 0 cannot divide by zero. With 1 and 50 the line ends in "100ms (20
    // ticks)".
    out.push_back(l[943] + u": " + num(std::max(1, 100 * set_sv_lagcompensation)) + u"ms (" +
                  num(1000 / std::max(1, set_sv_lagcompensationdivisor)) + u" ticks)");
    // A client's last line marks the server as a favourite of the browser;
    // a click on it adds or removes it (draw_main).
    if (!host) out.push_back(l[283] + u": " + (menu_is_favorite(e_server_ip, e_server_port) ? u"Yes" : u"No"));
    return out;
}

// Sort key put before a name so that an ascending sort lists the most votes first: 0 votes gives
// "99", 3 gives "96", 95 gives "04". Up to 99 votes the result is two digits wide, and draw_vote()
// relies on that width when it cuts the prefix off again.
String vote_prefix(int votes) {
    String n = str(static_cast<int32_t>(99 - votes));
    while (n.size() < 2) n.insert(n.begin(), u'0');
    return n;
}

std::shared_ptr<Tgui_hudmen> Tgui_hudmen::Create(const TguiRef& parent, int menu) {
    auto m = std::make_shared<Tgui_hudmen>();
    gui_attach(parent, m, 17, 0);
    m->menu = menu;
    m->visible = 1;
    return m;
}

// Recomputes size, place and title from the current page, starting from a centred 600 by 440, so
// nothing of the previous page's layout lingers. On an 800 by 600 screen that puts the page at
// 100, 80.
void Tgui_hudmen::update() {
    w = 600;
    h = 440;
    x = (scrw - 600) / 2;
    y = (scrh - 440) / 2;
    title = page_title(menu);
    // Without a gamepad the radio pages become a narrow strip at the left edge. Its 272 pixels are
    // the 240 of a button plus a margin of 16 on both sides.
    if ((menu == 40 || menu == 41 || menu == 42) && gamepad_connected == 0) {
        x = 20;
        w = 272;
    }
    auto win = std::dynamic_pointer_cast<Tgui_win>(par());
    if (menu == 120) {
        if (lua_menu_style == 0) {
            x = 20;
            w = 272;
        } else if (lua_menu_style == 2) {
            // Style 2 moves the page far off the screen. Its buttons can still be chosen, because
            // button() accepts number keys without looking at the mouse.
            x = 10000;
        }
        if (win) win->title = lua_menu_title;
    }
    if (win) {
        // The window shows the title of the page it holds (the look pages add
        // their team's name when they draw).
        win->title = title;
        win->x = x;
        win->y = y;
        win->w = w;
    }
}

void Tgui_hudmen::close() {
    // The script page is left out because its buttons close hud_w themselves and report the choice
    // through game_luamenu(). Calling this method on page 120 therefore does nothing.
    if (menu == 120 || !hud_w) return;
    hud_w->close(gamepad_connected ? 0 : 1);
}

// Shared aftermath of a press. Clearing hud_justjoined ends the special Escape handling of a fresh
// join, and resetting gui_numkey keeps one key press from firing another button drawn later in the
// same frame.
void Tgui_hudmen::fired() {
    hud_justjoined = 0;
    if (set_menusfx == 1) play(sfx_hud_moveselect, 0, 1.0f);
    in_mscroll = 0;
    in_mz = 0;
    gui_numkey = -1;
}

// Draws a button at a place relative to the parent window and returns 1 in the frame it is
// pressed, so callers act right in the if. Keys 0 to 9 are shown before the text and can be typed;
// -1 or 10 makes a button that only the mouse reaches. A disabled button is drawn half transparent
// and reacts to neither.
int Tgui_hudmen::button(int bx, int by, StringView text, int key, StringView info, int enabled, int width,
                        const TImage* image) {
    if (width <= 0) width = 240;
    const auto win = par();
    const int sx = (win ? win->x : 0) + bx, sy = (win ? win->y : 0) + by;
    const bool hovered = gui_active == 1 && enabled == 1 && key >= -1 && gui_mouse_in(sx, sy, width, 25);
    if (hovered) overn = key;
    String label(text);
    if (key >= 0 && key <= 9) label = str(static_cast<int32_t>(key)) + u" " + label;
    SetAlpha(enabled == 1 ? 1.0f : 0.5f);
    DrawText(label, static_cast<float>(sx + 5), static_cast<float>(sy + 5));
    DrawTextR(info, static_cast<float>(sx + width - 5), static_cast<float>(sy + 5));
    DrawImage(image, static_cast<float>(sx), static_cast<float>(sy));
    // The mouse needs gui_active and a hover, the number key only an enabled button with that key.
    const bool fires = (hovered && in_mhit[1] != 0) || (key >= 0 && key <= 9 && enabled == 1 && gui_numkey == key);
    if (!fires) return 0;
    fired();
    return 1;
}

// Mouse-only variant for small or extra buttons: it has no number key, leaves overn alone and does
// not dim when disabled.
int Tgui_hudmen::fbutton(int bx, int by, StringView text, int width, int enabled) {
    const auto win = par();
    const int sx = (win ? win->x : 0) + bx, sy = (win ? win->y : 0) + by;
    DrawText(text, static_cast<float>(sx + 5), static_cast<float>(sy + 5));
    if (!(gui_active == 1 && enabled == 1 && gui_mouse_in(sx, sy, width, 25) && in_mhit[1] != 0)) return 0;
    fired();
    return 1;
}

// Draws one page per frame. The page is picked once by the switch, so a handler that changes menu
// has its new page drawn from the next frame on.
void Tgui_hudmen::draw() {
    if (gamepad_connected && TRadialMenu::IsRadial(menu)) {
        set_list_visible(0);
        // A radial menu that returns 0 has not taken the frame over, and the ordinary page is
        // drawn instead.
        if (TRadialMenu::draw(menu) != 0) return;
    }
    // The lists are hidden every frame and draw_vote() shows them again, so no page has to clean
    // up when the player leaves the vote screen.
    set_list_visible(0);
    overn = 0;
    rot += 3 * fpsfac;
    switch (menu) {
        case 1:
        case 3:
        case 4:
            loading_rot += 5 * fpsfac;
            SetRotation(loading_rot);
            DrawImage(gfx_gui_load.get(), static_cast<float>(x + w / 2), static_cast<float>(y + h / 2));
            // Rotation is drawing state that outlasts the image, so it goes back to 0 before
            // anything else is drawn.
            SetRotation(0);
            break;
        case 2: draw_main(); break;
        case 10: draw_team(); break;
        case 11:
        case 12: draw_look(); break;
        case 20: draw_buy(); break;
        case 21:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26: draw_buy_section(); break;
        case 40:
        case 41:
        case 42: draw_radio(); break;
        case 50: draw_bots(); break;
        case 51:
        case 52: draw_bot_setting(); break;
        case 60: draw_build(); break;
        case 61:
        case 62: draw_supply(); break;
        case 100: draw_vote(); break;
        case 120: draw_script_menu(); break;
        default: break;
    }
}

void Tgui_hudmen::draw_main() {
    const auto win = par();
    const int wh = win ? win->h : h;
    const bool host = e_server == 1;
    if (button(16, 63, l[232], 1, u"", 1, 240, nullptr)) {
        // With no briefing text to show, the button simply closes the menu instead of opening an
        // empty window.
        if (!hud_w_br_tb || hud_w_br_tb->size() == 0) {
            close();
        } else {
            hud_w_br->centerWithBorder();
            hud_w->swap(hud_w_br);
            hud_justjoined = 0;
        }
    }
    if (button(16, 93, l[234], 2, u"", 1, 240, nullptr)) menu = 10;
    // The host needs its own set_stats as well as the server setting; a client goes by the setting
    // alone.
    const int leaderboard = set_sv_leaderboard[1] != 0 && (!host || set_stats != 0) ? 1 : 0;
    // button() stands first in the condition so that it is still drawn while leaving; only its
    // effect is held back by e_leave.
    if (button(16, 123, u"Leaderboard", 3, u"", leaderboard, 240, nullptr) && e_leave != 1) {
        if (host) {
            LeaderboardPlayer::Clear();
            LeaderboardRequest::Clear();
        } else if (auto c = Tudp_con::get(e_server_ip, static_cast<uint16_t>(e_server_port), 1)) {
            auto p = c->Createpacket(1, 0);
            p->wbyte(230);
            p->wbyte(0);
        }
    }
    // The host test comes first, so on a host the button is neither drawn nor reachable with key
    // 4.
    if (!host && button(16, 153, l[235], 4, u"", 1, 240, nullptr)) {
        // Fills the lists before the page is shown, because draw_vote() only displays and reads
        // them.
        votesetup();
        menu = 100;
    }
    if (button(16, 183, l[14], 5, u"", 1, 240, nullptr)) menu_open_from_hud(0);
    if (host && button(16, 213, l[184], 6, u"", 1, 240, nullptr)) menu_open_from_hud(1);
    // A client administers the server only once its remote-control login is
    // accepted; the player list then comes from the server.
    const bool admin = host || set_rcon_authstate == 1;
    // The host has one more button at 213, so this and the next one sit 30 pixels lower there: 243
    // and 273 against 213 and 243.
    if (admin && button(16, host ? 243 : 213, l[279], 7, u"", 1, 240, nullptr)) {
        if (!host && !set_rcon_pw.empty()) hud_rcon_command(u"listplayers");
        hud_w_ban->center(-1000, -1000);
        hud_w->swap(hud_w_ban);
    }
    if (admin && button(16, host ? 273 : 243, l[163], 8, u"", 1, 240, nullptr)) menu = 50;
    if (button(16, wh - 106, l[280], 9, u"", 1, 240, nullptr)) {
        leave_from_menu();
        menu = 3;
    }
    if (button(16, wh - 46, l[31], 0, u"", 1, 240, nullptr)) close();

    // The panel of server facts.
    box(275, 63, 305, 326);
    // Lines 19 pixels apart, so that a client's seventeen fit the panel.
    int line_y = y + 66;
    // The text starts at 66 and a client's 17 lines take 323 pixels, ending at 389, exactly where
    // the panel ends (63 + 326). One more line would run out of it.
    for (const auto& fact : hud_server_facts()) {
        DrawText(fact, static_cast<float>(x + 280), static_cast<float>(line_y));
        line_y += 19;
    }
    // After the loop line_y is one step past the last line, so subtracting 19 gives the row of the
    // favourite line. A host has no such line and is excluded.
    if (!host && gui_active == 1 && in_mhit[1] != 0 && gui_mouse_in(x + 280, line_y - 19, 295, 19))
        menu_toggle_favorite(e_server_ip, e_server_port);
    if (fbutton(275, wh - 46, l[728], 305, 1)) hud_open_serverinfo();
}

void Tgui_hudmen::draw_vote() {
    set_list_visible(1);
    if (auto win = std::dynamic_pointer_cast<Tgui_win>(par())) win->title = l[235];
    // Turns a clicked row into a console command. The row's key is the two-digit vote prefix plus
    // the name, so "97Bob" in the first list runs vote "Bob". A key shorter than two characters
    // means there is no row to act on, and a name that fails quotable() is ignored. Input is
    // cleared here because a list row does not pass through fired().
    const auto click = [this](const std::shared_ptr<Tgui_slist>& list, StringView word) {
        if (!list || list->lastClick.size() < 2) return;
        const String name = list->lastClick.substr(2);
        if (!quotable(name)) return;
        parse(String(word) + u" \"" + name + u"\"");
        in_mscroll = 0;
        in_mz = 0;
        gui_numkey = -1;
        close();
    };
    click(hud_w_list1, u"vote");
    click(hud_w_list2, u"votemap");
    const auto win = par();
    if (button(16, (win ? win->h : h) - 46, l[31], 0, u"", 1, 240, nullptr)) close();
}

// Reads the bracket notation of script button texts. A leading "(" marks a disabled button and is
// removed with its closing bracket, so "(Buy)" becomes a disabled "Buy". A literal bracket is
// written with a backslash: "\(x)" stays enabled and shows as "(x)". A final "\)" is not taken for
// the closing bracket.
String hud_script_button(const String& raw, int& enabled) {
    String t = raw;
    enabled = 1;
    if (!t.empty() && t[0] == u'(') {
        enabled = 0;
        t.erase(0, 1);
        const bool escaped = t.size() >= 2 && t.compare(t.size() - 2, 2, u"\\)") == 0;
        if (!t.empty() && t.back() == u')' && !escaped) t.pop_back();
    }
    // Each pass removes one backslash, so the text gets shorter and the loop must end.
    for (size_t at; (at = t.find(u"\\(")) != String::npos;) t.replace(at, 2, u"(");
    return t;
}

void Tgui_hudmen::draw_script_menu() {
    for (int i = 1; i <= 9; ++i) {
        const auto k = static_cast<size_t>(i);
        // An empty entry leaves a gap instead of moving the others up, so key, row and the number
        // reported to the script stay the same i.
        if (lua_menu_button[k].empty()) continue;
        int enabled = 1;
        const String text = hud_script_button(lua_menu_button[k], enabled);
        if (button(16, 30 * i, text, i, lua_menu_button2[k], enabled, lua_menu_style == 1 ? 568 : 240, nullptr)) {
            // Calls the window directly because close() ignores this page. Closing comes before
            // the report, so a menu opened by that call would not be shut again.
            hud_w->close();
            game_luamenu(local_id(), lua_menu_title, i, 1);
        }
    }
    const auto win = par();
    // Leaving without a choice is reported as button 0, the same answer game_escape() gives.
    if (button(16, (win ? win->h : h) - 46, l[27], 0, u"", 1, 240, nullptr)) {
        hud_w->close();
        game_luamenu(local_id(), lua_menu_title, 0, 1);
    }
}

// ----------------------------------------------------------- vote screen

int Tgui_hudmen::getVoteBrightness(int votes) {
    if (votes <= 0) return 125;
    if (votes == 1) return 200;
    if (votes == 2) return 220;
    if (votes == 3) return 240;
    return 255;
}

// Rebuilds both lists from the current votes. It does nothing until both exist, and it needs to
// run again whenever votes change, since the rows hold copies of the counts in their text and sort
// key.
void Tgui_hudmen::votesetup() {
    if (!hud_w_list1 || !hud_w_list2) return;
    const auto by_key = [](const auto& a, const auto& b) { return a->Compare(*b) < 0; };
    hud_w_list1->entries.clear();
    const int me = local_id();
    for (const auto& p : Tpl::list) {
        // Only human players in a team above 0 can be voted on.
        if (p->team <= 0 || p->bot != 0) continue;
        const int votes = TVote::getVotesForPlayer(p->id);
        const int g = getVoteBrightness(votes);
        auto row = hud_w_list1->add(vote_prefix(votes) + p->name);
        row->addText(str(static_cast<int32_t>(votes)), 5, g, g, g);
        row->addText(p->name, 30, 150, 150, 150);
        row->tintTeamColor(*p);
        if (p->id == me) row->addText(u"<", -5, 255, 255, 0);
    }
    std::stable_sort(hud_w_list1->entries.begin(), hud_w_list1->entries.end(), by_key);

    // A client names the map as the server did: a map it downloaded for this
    // game only is loaded under another name.
    const String current = e_server == 1 ? map_name : menu_joined_map_name();
    hud_w_list2->entries.clear();
    for (size_t i = 0; i < map_cycle_noDouble.size(); ++i) {
        // Votes are looked up by position in map_cycle_noDouble, so the index has to come from
        // that same list and not from the sorted rows.
        const int votes = TVote::getVotesForMap(static_cast<int>(i));
        const int g = getVoteBrightness(votes);
        const String& name = map_cycle_noDouble[i];
        auto row = hud_w_list2->add(vote_prefix(votes) + name);
        row->addText(str(static_cast<int32_t>(votes)), 5, g, g, g);
        if (name == current) {
            row->addText(name, 30, 150, 255, 0);
            row->addText(u"<", -5, 255, 255, 0);
        } else {
            row->addText(name, 30, g, g, g);
        }
    }
    std::stable_sort(hud_w_list2->entries.begin(), hud_w_list2->entries.end(), by_key);
}

// Call after a vote changes; it costs nothing unless the vote page is the one on screen, as
// opening that page fills the lists anyway.
void Tgui_hudmen::updatevotescreen() {
    if (hud_w && hud_w->visible == 1 && hud_w_m && hud_w_m->menu == 100) votesetup();
}

// --------------------------------------------------------------- Escape key

void game_escape() {
    if (con_w && con_w->visible == 1) {
        con_w->close(1);
        return;
    }
    if (!hud_w || !hud_w_m) return;
    const bool info = hud_w_si && hud_w_si->visible == 1;
    const bool briefing = hud_w_br && hud_w_br->visible == 1;
    // Right after joining, Escape leads from the briefing on to the team choice instead of closing
    // it. The server information goes first if both are open.
    if (!info && briefing && hud_justjoined == 1) {
        hud_w_br->swap(hud_w);
        hud_w_m->menu = 10;
        return;
    }
    if (info && hud_justjoined == 1) {
        hud_w_si->swap(hud_w);
        // The briefing would otherwise stay visible along with the team page.
        if (briefing) hud_w_br->visible = 0;
        hud_w_m->menu = 10;
        return;
    }
    if (hud_w->visible != 1) {
        Tgui_win::closeall();
        hud_w_m->menu = 2;
        hud_w->open();
        return;
    }
    if (hud_w_m->menu == 2) {
        hud_w->close(1);
        return;
    }
    // A script page is answered with 0, as if its close button had been pressed, and menu is not
    // touched here. Other pages go back to the main page.
    if (hud_w_m->menu == 120) game_luamenu(local_id(), lua_menu_title, 0, 1);
    else hud_w_m->menu = 2;
    Tgui_win::closeall();
    // Has to follow closeall(), which deals with every window, so that the menu ends up in front.
    hud_w->tofront();
}

}  // namespace zk
