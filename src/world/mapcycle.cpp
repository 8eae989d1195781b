/*
 * Reads the cycle file into lists and answers which map comes next and which commands belong to a
 * map. `map_cycle` and `map_cycle_cmds` share their index, so they must change together.
 * `map_cycle_noDouble` is derived from `map_cycle` and needs `map_updateNoDoubleArray` after each
 * change.
 */
#include "world/mapcycle.h"

#include <algorithm>

#include "console/con.h"
#include "console/settings.h"
#include "core/files.h"
#include "core/helpers.h"
#include "world/mapfile.h"

namespace zk {

namespace {

// The name without its file extension.
String strip_extension(StringView name) {
    String n(name);
    size_t slash = n.find_last_of(u"/\\");
    size_t dot = n.rfind(u'.');
    // Only a dot after the last slash counts: "arena.map" becomes "arena", while "a.b/arena" stays
    // whole.
    if (dot != String::npos && (slash == String::npos || dot > slash)) n.erase(dot);
    return n;
}

}  // namespace

void map_loadcycle() {
    std::vector<String> names, cmds;
    String path = set_sysfolder + u"/mapcycle.cfg";
    auto s = is_readable_file(path) ? open_read_stream(path) : nullptr;
    if (!s) {
        con(u"\u00A9255000000ERROR: failed to load mapcycle from '" + path + u"'");
    } else {
        while (!s->eof()) {
            String line = map_read_line(*s);
            // A "//" anywhere drops the whole line, even inside its commands.
            if (line.empty() || contains(line, u"//")) continue;
            String name, cmd;
            size_t open = line.find(u'{');
            if (open == String::npos) {
                name = trimstr(line);
            } else {
                name = trimstr(StringView(line).substr(0, open));
                // The last closing brace counts, so "arena {a}b}" gives the command "a}b". With no
                // closing brace after the opening one, the rest of the line is the command.
                size_t close = line.rfind(u'}');
                cmd = (close == String::npos || close < open) ? line.substr(open + 1)
                                                              : line.substr(open + 1, close - open - 1);
            }
            if (!is_readable_file(u"maps/" + name + u".map")) continue;
            names.push_back(name);
            cmds.push_back(cmd);
        }
    }
    // After a failed read both lists end up empty instead of keeping the old cycle.
    map_cycle = std::move(names);
    map_cycle_cmds = std::move(cmds);
    map_updateNoDoubleArray();
}

String map_getcyclecommands(StringView name) {
    String n = strip_extension(name);
    for (size_t i = 0; i < map_cycle.size(); ++i)
        if (map_cycle[i] == n) return map_cycle_cmds[i];
    return String();
}

int map_incycle(StringView name) {
    String n = strip_extension(name);
    return std::find(map_cycle.begin(), map_cycle.end(), n) != map_cycle.end() ? 1 : 0;
}

std::vector<String> map_getcyclearray() { return map_cycle; }

String map_getfromcycle() { return map_cycle_after(set_sv_map[0]); }

String map_cycle_after(const String& current) {
    if (map_cycle.empty()) return current;
    // The first match decides when a map is listed twice, and the last entry wraps to the first.
    for (size_t i = 0; i < map_cycle.size(); ++i)
        if (map_cycle[i] == current) return i + 1 < map_cycle.size() ? map_cycle[i + 1] : map_cycle[0];
    return map_cycle[0];
}

void map_updateNoDoubleArray() {
    std::vector<String> out;
    for (const auto& n : map_cycle)
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    std::sort(out.begin(), out.end());
    map_cycle_noDouble = std::move(out);
}

}  // namespace zk
