#include <string>

#include "client/menus/menus.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/stream.h"

namespace zk {

void menu_changeserveroptionsmap() {
    // The map name is written into a file that runs as commands: only a name
    // that passed the map-name check may go there.
    if (!map_name_is_safe(set_sv_map[0])) return;
    String path = set_sysfolder + u"\\server.cfg";
    auto in = FileStream::open_read(path);
    if (!in) return;
    MemoryStream out;
    while (!in->eof()) {
        String line = in->read_line();
        String head = line.substr(0, 7);
        head.resize(7, u' ');
        out.write_line(head == u"sv_map " ? u"sv_map " + set_sv_map[0] : line);
    }
    in->close();
    // The old file stays whole when the new one cannot be written; the
    // operator hears of it, since the next start would host the old map.
    if (!write_file_atomic(path, out.bytes()))
        con(u"\u00A9255000000ERROR: Failed to save the map in '" + set_sysfolder + u"/server.cfg'");
}

void menu_loadserveroptions() {
    if (!parse_file(set_sysfolder + u"\\server.cfg"))
        con(u"\u00A9255000000ERROR: failed to load '" + set_sysfolder + u"/server.cfg'");
}

}  // namespace zk
