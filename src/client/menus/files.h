// The downloaded-files list of the main menu and its log <sys>/core/dls.cache.
#pragma once

#include <ctime>
#include <memory>

#include "core/text.h"

namespace zk {

// Logs a file a server sent (by file transfer or HTTP download) with today's
// date and adds its row to the list.
void menu_files_add(const String& path);
// Reloads the list from the log; log lines of files that are gone are
// dropped from the log too.
void menu_files_setup();
// Deletes the selected files (all 0) or every listed file (all 1), and a
// folder left empty by it; then reloads. Paths with ":" or "..", and
// absolute paths, are never deleted.
void menu_files_delete(int all);
// The log's date of a day: "%d %b %Y" with English month names (11 characters).
String menu_files_date(const std::tm& t);
// Whether the list may delete that path.
bool menu_files_deletable(StringView path);

}  // namespace zk

namespace zk {

struct Tgui_replaylistentry;

// The replay browser: fills it with the folders of <sys>/replays (folder "")
// or the replays of one folder, after a back row.
void menu_loadreplays(const String& folder);
// A click on a row: selects a replay or a folder; a second click on the
// selected folder opens it, the back row opens the top.
void menu_selectreplay(const std::shared_ptr<Tgui_replaylistentry>& entry);
// Deletes the replay or the folder (with its replays) of the row.
void menu_deletereplay(const std::shared_ptr<Tgui_replaylistentry>& entry);
void menu_closereplay();

}  // namespace zk
