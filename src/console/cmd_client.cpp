// Client commands for remote control and display. The dedicated server only
// explains why `rcon` cannot be used and accepts the display words without
// effect.
#include "console/above.h"
#include "console/cmd_rules.h"
#include "console/commands.h"
#include "console/con.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/commandline.h"
#include "core/files.h"
#include "core/helpers.h"
#include "core/state.h"

namespace zk {

void cmd_rcon(const String& command) {
    if (hosting()) {
        con(kRed + u"ERROR: You are the server. You don't have to use rcon.");
        return;
    }
    if (set_rcon_pw.empty()) {
        con(kRed + u"ERROR: No rcon password set! Use 'rcon_password' to set it before you use 'rcon'!");
        return;
    }
    if (e_state_set != 2) {
        con(kRed + u"ERROR: You are not connected to a server. Can't use rcon.");
        return;
    }
    rcon_send_command(command);
}

void cmd_res(const String& resolution) {
    if (split(resolution, u"x").size() != 2)
        con(kRed + u"ERROR: failed to recognize resolution argument! (" + resolution + u")");
}

// Evaluated against the windowed flag and not stored.
void cmd_win(const String& value) { (void)parse_v_bool(value, set_win); }

void parse_graphics(const String& text) {
    // The reader borrows the interpreter's token state; a caller inside a
    // running `parse` gets its own back.
    const String old_t = p_t;
    const int old_p = p_p, old_l = p_l;
    p_t = text;
    p_p = 0;
    p_l = static_cast<int>(text.size());
    for (;;) {
        if (p_p < 0 || p_p >= p_l) break;
        if (p_p + 1 < p_l && p_t[p_p] == u'/' && p_t[p_p + 1] == u'/') break;
        const String word = lower(parse_p());
        if (word.empty()) break;
        if (word == u"res") {
            // The size is read and dropped: the server build has no window.
            parse_p();
        } else if (word == u"win") {
            const int v = parse_v_bool(parse_p(), set_win);
            if (cmdl_fullscreen == -1 && v != set_win) set_win = v;
        } else if (word == u"graphics") {
            const String driver = parse_p();
            if (cmdl_graphics == 0 && driver != set_graphics) set_graphics = driver;
        }
    }
    p_t = old_t;
    p_p = old_p;
    p_l = old_l;
}

int parse_graphicsfile(const String& path) {
    String file = path;
    if (file_type(file) != FILETYPE_FILE) file = set_sysfolder + u"/" + path;
    auto lines = read_lines(file);
    if (!lines) return 0;
    for (const auto& line : *lines)
        if (!line.empty()) parse_graphics(line);
    return 1;
}

}  // namespace zk
