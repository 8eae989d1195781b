// The help window's topics: a topic word names a help file and a title.
#include <utility>

#include "client/gui/textbox.h"
#include "client/menus/menus.h"
#include "client/menus/windows.h"
#include "core/files.h"
#include "core/language.h"

namespace zk {

namespace {

struct Topic {
    const char16_t* word;
    const char16_t* title;
    const char16_t* file;
};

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

// The options window on one of its tabs in place of the help window.
void show_options(int tab) {
    menu_setoptions(tab);
    if (men_w_o) men_w_o->open();
    if (men_w_help) men_w_help->close(0);
}

}  // namespace

void menu_helplink(const String& topic) {
    if (starts_with(topic, u"www.") || starts_with(topic, u"http:") || starts_with(topic, u"ftp:")) return;
    men_helptopic = topic;
    if (!men_w_help || !men_w_help_txt) return;
    if (men_w_help_menu) men_w_help_menu->active = 1;
    const String word = lower(topic);
    String title, file;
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
