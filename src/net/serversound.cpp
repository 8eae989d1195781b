/*
 * Handles requests to start and stop server sounds in a build that plays none: playServer checks
 * the file, may print an error and adds no entry. The stop methods zero a channel before dropping
 * its entry, so other holders see it as stopped.
 */
#include "net/serversound.h"

#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/mods.h"
#include "core/state.h"

namespace zk {

void Tserversound::playServer(const String& path, float) {
    String file = path;
    // The path is rewritten before the check, so the check and the message use the same name.
    if (e_server != 1 && starts_with(file, u"mods")) file = mods_fix_resource_path(file);
    String reason;
    if (file_type(u"sfx/" + file) != FILETYPE_FILE) {
        reason = u"' - file does not exist (sv_sound)";
    } else {
        // Sounds never load in the server build.
        game_svsound.clear();
        reason = u"' - failed to load (sv_sound)";
    }
    if (set_debug != 0) con(u"\u00A9255000000ERROR: cannot play sound 'sfx/" + file + reason);
    cleanup();
}

void Tserversound::cleanup() {
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->channel == 0) list.remove(it.link());
}

void Tserversound::stopServer(const String& path) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->file == path && (*it)->channel != 0) {
            (*it)->channel = 0;
            list.remove(it.link());
        }
}

void Tserversound::stopAll() {
    for (const auto& s : list) s->channel = 0;
    list.clear();
}

}  // namespace zk
