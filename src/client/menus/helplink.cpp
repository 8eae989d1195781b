// The help window's topics: a topic word names a help file and a title.
#include <utility>

#include <vector>

#include "client/gui/input.h"
#include "client/gui/textbox.h"
#include "client/menus/menus.h"
#include "client/menus/platform.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/declared_media.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"
#include "core/media.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/server_start.h"

namespace zk {

namespace {

// The pointers refer to string literals, which live as long as the program, so a Topic owns
// nothing. The word has to be in lower case: menu_helplink lowers the requested topic before
// comparing, and a capital here would never match.
struct Topic {
    const char16_t* word;
    const char16_t* title;
    const char16_t* file;
};

// Searched from the top, and the first match wins. Several words may share one page, as korb and
// korb info do. The index, login data and name topics are caught by menu_helplink before it looks
// here.
const Topic kTopics[] = {
    {u"introduction", u"Help - Introduction", u"help/introduction.txt"},
    {u"how to play", u"Help - How To Play", u"help/howtoplay.txt"},
    {u"options", u"Help - Options", u"help/options.txt"},
    {u"serveroptions", u"Help - Server Options", u"help/serveroptions.txt"},
    {u"server options", u"Help - Server Options", u"help/serveroptions.txt"},
    {u"korb", u"Help - K.O.R.B.", u"help/korb.txt"},
    {u"korb info", u"Help - K.O.R.B.", u"help/korb.txt"},
    {u"korbdown", u"K.O.R.B. - CONNECTION PROBLEMS", u"help/korbdown.txt"},
    {u"map editor", u"Help - Map Editor", u"help/editor.txt"},
    {u"entities", u"Help - Entities", u"help/entities.txt"},
    {u"scripting", u"Help - Scripting", u"help/scripting.txt"},
    {u"commands", u"Help - Commands", u"help/commands.txt"},
    {u"korbloginstatus", u"Help - K.O.R.B. Login Status", u"help/korbloginstatus.txt"},
    {u"dedicated server", u"Help - Dedicated Server", u"help/dedicated.txt"},
    {u"rcon", u"Help - RCon", u"help/rcon.txt"},
    {u"lua", u"Help - Lua", u"help/lua.txt"},
};

// The options window on one of its tabs in place of the help window, the
// inputs to fill flashing: the account's user and password on the network
// tab, else the player name.
void show_options(int tab) {
    menu_setoptions(tab);
    if (!men_w_o) return;
    men_w_o->x = 200;
    men_w_o->y = 10;
    if (men_w_help) men_w_help->swap(men_w_o);
    else men_w_o->open();
    // Both cases become one list so that one loop can mark them: tab 5 gives two inputs, another
    // tab one. An input that was not created is null and is skipped.
    const std::vector<TguiRef> fields =
        tab == 5 ? std::vector<TguiRef>{men_w_on_korbu, men_w_on_korbp} : std::vector<TguiRef>{men_w_op_name};
    for (const auto& field : fields)
        if (field) Tgui_fx::Create(field, 5, 0, 0);
}

// Only fills the shared tooltip state, so a later call replaces an earlier one. In
// menu_korbloginstate the re-login text wins where both areas overlap, at scale 1 for x 14 and 15.
void tooltip(const String& text) {
    gui_ttover = 1;
    gui_tt = text;
    gui_ttx = in_mx + 15;
    gui_tty = in_my + 5;
}

// The icon row's tooltip area, left of the entries.
bool over_login_icon(float y, float s) {
    // With s = 1 and y = 100 the area is x 14 to 166 and y 97 to 115. The scale applies to the
    // offsets but not to y, which the caller passes in screen units.
    const float mx = static_cast<float>(in_mx), my = static_cast<float>(in_my);
    return mx >= 14 * s && mx <= 166 * s && my >= y - 3 * s && my <= y + 15 * s && !Tgui_win::covers(in_mx, in_my);
}

void count_down_relogin() {
    if (korb_forcerelogin_cooldown > 0) --korb_forcerelogin_cooldown;
}

}  // namespace

// Each call also lowers the re-login cooldown by at most one, whatever the mode, so the wait is
// measured in calls and not in time.
void menu_korbloginstate(float y, float s) {
    if (over_login_icon(y, s)) {
        tooltip(replace_all(l[185], u"$1", korb_uid < 1 ? String() : u"| ID #" + str(korb_uid)));
        if (in_mhit[1] != 0) {
            // Only a hidden window is placed, so one that is already open stays where the user put
            // it.
            if (men_w_help && men_w_help->visible != 1) {
                men_w_help->x = 200;
                men_w_help->y = 10;
            }
            menu_helplink(u"korbloginstatus");
        }
    }
    const float mx = static_cast<float>(in_mx), my = static_cast<float>(in_my);
    if (korb_user_mode == 1) {
        // The decrement sits behind the short circuit: a cooldown of 0 is left alone and the icon
        // is live, 1 drops to 0 and is live in this same call, 250 drops to 249 and is not.
        const bool live = korb_forcerelogin_cooldown < 1 || --korb_forcerelogin_cooldown == 0;
        if (live && mx < 16 * s && my >= y - 3 * s && my <= y + 16 * s) {
            tooltip(l[26]);
            if (in_mhit[1] != 0) {
                korb_user_mode = 0;
                korb_user_update = 0;
                korb_forcerelogin_cooldown = 250;
            }
        }
        DrawImage(gfx_gui_icons.get(), 2 * s, y);
    } else if (korb_user_mode == 2) {
        count_down_relogin();
        DrawImage(gfx_gui_icons.get(), 2 * s, y);
    } else {
        count_down_relogin();
        // A stored login means one is on its way.
        if (korb_user_mode == 0 && (!set_korbu.empty() || !set_korbp.empty()))
            DrawImage(gfx_gui_load.get(), 2 * s, y);
    }
}

void menu_steamloginstate(float y, float s) {
    if (SteamApp::isInitialized == 0) return;
    const bool online = steam_uonline != 0 && steam_uid > 0;
    if (over_login_icon(y, s)) tooltip(replace_all(l[932], u"$1", online ? u"| ID #" + str(steam_uid) : String()));
    const bool pending = TGetSteamUserName::list && !TGetSteamUserName::list->empty();
    if (pending && steam_uid < 1) return;
    // Draws only while the account has an ID but no name yet: the loading picture as long as a
    // name request is queued, otherwise the ID in the name's place, such as #1234.
    if (steam_uonline == 1 && steam_uid > 0 && steam_uname.empty()) {
        if (pending) DrawImage(gfx_gui_load.get(), 2 * s, y);
        else DrawText(u"#" + str(steam_uid), 20 * s, y);
    }
}

void menu_helplink(const String& topic) {
    if (starts_with(topic, u"www.") || starts_with(topic, u"http:") || starts_with(topic, u"ftp:")) return;
    men_helptopic = topic;
    if (!men_w_help || !men_w_help_txt) return;
    if (men_w_help_menu) men_w_help_menu->active = 1;
    const String word = lower(topic);
    String title, file;
    // The index answers to the word of the current language and to the Return row of the error
    // page below.
    if (word == lower(l[35]) || word == u"return") {
        title = u"Help - Index";
        file = u"help/index.txt";
        if (men_w_help_menu) men_w_help_menu->active = 0;
    } else if (word == u"enter login data") {
        show_options(5);
        return;
    } else if (word == u"change your name") {
        show_options(0);
        return;
    } else {
        for (const auto& t : kTopics)
            if (word == t.word) {
                title = t.title;
                file = t.file;
                break;
            }
        // An empty title means that no table entry matched, which works because each entry has a
        // title.
        if (title.empty()) {
            title = u"Help - " + topic;
            // The topic comes from a link inside a help file: only a file of
            // the help folder may be read.
            const String path = u"help/" + word + u".txt";
            if (path_is_safe(path) && !contains(word, u"/") && !contains(word, u"\\") &&
                file_type(path) == FILETYPE_FILE)
                file = path;
        }
    }
    men_w_help->title = title;
    if (!file.empty()) men_w_help_txt->loadfile(file, 1);
    else men_w_help_txt->clear();
    // An unknown topic leaves the box cleared and an empty page has no lines, so one test covers
    // both.
    if (men_w_help_txt->size() == 0) {
        men_w_help->title = u"Help - Error";
        men_w_help_txt->clear();
        men_w_help_txt->addline(u"\u00A9255000000Sorry, the requested help topic is not available!");
        men_w_help_txt->addline(u"");
        men_w_help_txt->addline(u"\u00BBReturn\u00AB");
    }
    if (men_w_help_txt->vscr) men_w_help_txt->vscr->scr = 0;
    if (men_w_help->visible) {
        men_w_help->tofront();
    } else {
        men_w_help->open(0, 0);
        men_w_help->center(-1000, -1000);
    }
}

}  // namespace zk
