// The replay browser: the top folder lists the replay folders, a folder its
// replays; rows open, select and delete (see files.h).
#include "client/menus/files.h"

#include "client/menus/screens.h"
#include "client/menus/windows.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/language.h"

namespace zk {

namespace {

String replay_root() { return set_sysfolder + u"\\replays\\"; }

}  // namespace

void menu_loadreplays(const String& folder) {
    auto& list = *Tgui_replaylist::list;
    list.clear();
    if (men_w_rpl_list) men_w_rpl_list->sel.reset();
    if (men_w_rpl) men_w_rpl->title = folder.empty() ? l[901] : l[901] + u" - " + folder;
    if (!folder.empty()) list.add(Tgui_replaylistentry::Create(u"[<]", u""));
    const String path = replay_root() + folder;
    for (const auto& name : read_dir(path)) {
        if (folder.empty()) {
            if (file_type(path + u"\\" + name) == FILETYPE_DIR)
                list.add(Tgui_replaylistentry::Create(u"[" + name + u"]", name));
        } else if (ends_with(lower(name), u".replay")) {
            list.add(Tgui_replaylistentry::Create(name.substr(0, name.size() - 7), folder + u"\\"));
        }
    }
    if (men_w_rpl_list && men_w_rpl_list->vscr) {
        men_w_rpl_list->vscr->scr = 0;
        men_w_rpl_list->vscr->maxscr = static_cast<int>(list.size());
    }
}

void menu_selectreplay(const std::shared_ptr<Tgui_replaylistentry>& entry) {
    if (!entry || !men_w_rpl_list) return;
    auto& sel = men_w_rpl_list->sel;
    if (!starts_with(entry->fileName, u"[")) {
        sel = entry;
    } else if (entry->fileName == u"[<]") {
        menu_loadreplays(u"");
    } else if (sel == entry) {
        menu_loadreplays(entry->folder);
    } else {
        sel = entry;
    }
}

void menu_deletereplay(const std::shared_ptr<Tgui_replaylistentry>& row) {
    // The row is usually the list's own selection, which is cleared next.
    const auto entry = row;
    if (men_w_rpl_list) men_w_rpl_list->sel.reset();
    if (!entry || entry->fileName == u"[<]") return;
    // Names come from the folder listing; one that is not a plain name is
    // left alone.
    if (starts_with(entry->fileName, u"[")) {
        if (path_is_safe(u"replays/" + entry->folder) && !entry->folder.empty())
            delete_dir(replay_root() + entry->folder, true);
        menu_loadreplays(u"");
        return;
    }
    if (path_is_safe(u"replays/" + entry->folder + entry->fileName))
        delete_file(replay_root() + entry->folder + entry->fileName + u".replay");
    String folder = entry->folder;
    if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    menu_loadreplays(folder);
}

void menu_closereplay() {}

}  // namespace zk
