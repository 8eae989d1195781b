/*
 * Turns the process arguments into settings and start-up values, then acts on them in three steps.
 * A scan writes some options straight into live settings and keeps others in the cmdl_ globals.
 * commandline_postload, called once the configuration scripts have run, copies the kept server
 * values over theirs and picks one action. commandline_postload_action then joins a server or
 * starts one. Scanning twice with the same arguments must therefore stay harmless, and a server
 * value written directly during a scan could be overwritten by the scripts.
 */
#include "app/commandline.h"

#include <filesystem>
#include <system_error>

#include "client/menus/menus.h"
#include "console/settings.h"
#include "core/files.h"
#include "net/server_start.h"
#include "world/mapcycle.h"
#include "app/startup.h"
#include "core/state.h"

namespace zk {

namespace {

// Must stay lower case, since the scan compares it with a lowered copy of the argument.
constexpr StringView kJoinPrefix = u"zentrik://";

// Lets a value hold blanks without shell quoting: My?Server becomes My Server. A real question
// mark cannot be given this way, so passwords and join addresses bypass it.
String blanks_for_question_marks(const String& value) { return replace_all(value, u"?", u" "); }

// Finds the folder beside the running executable, whatever the working folder is. Without the
// early return, a failed link read would leave an empty path, and the relative folder "update"
// would be deleted instead. Errors go to the error code and are ignored, so an already missing
// folder is fine.
void delete_update_folder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    std::filesystem::remove_all(exe.parent_path() / "update", ec);
}

// Applies an option that takes no value; false when `w` is none of them.
bool apply_switch(const String& w) {
    if (w == u"win" || w == u"windowed") {
        cmdl_fullscreen = 0;
        set_win = 1;
    } else if (w == u"full" || w == u"fullscreen") {
        cmdl_fullscreen = 1;
        set_win = 0;
    } else if (w == u"16bit") {
        set_bit = 16;
    } else if (w == u"24bit") {
        set_bit = 24;
    } else if (w == u"32bit") {
        set_bit = 32;
    } else if (w == u"gl" || w == u"opengl") {
        set_graphics = u"gl";
        set_dx = 0;
        cmdl_graphics = 1;
    } else if (w == u"gles" || w == u"opengles") {
        set_graphics = u"opengles";
        set_dx = 1;
        cmdl_graphics = 1;
    } else if (w == u"gles2" || w == u"opengles2") {
        set_graphics = u"opengles2";
        set_dx = 2;
        cmdl_graphics = 1;
    } else if (w == u"noopenal") {
        set_openal = 0;
    } else if (w == u"nosfx") {
        set_nosfx = 1;
    } else if (w == u"silent" || w == u"quiet" || w == u"s") {
        set_silent = 1;
    } else if (w == u"systemmouse") {
        cmdl_hidemouse = 0;
    } else if (w == u"prompt" || w == u"p") {
        cmdl_prompt = 1;
    } else if (w == u"nointro") {
        cmdl_intro = 0;
    } else if (w == u"off" || w == u"offline") {
        cmdl_offline = 1;
    } else if (w == u"nocache") {
        cmdl_nocache = 1;
    } else if (w == u"realport") {
        cmdl_realport = 0;
    } else if (w == u"rconlua") {
        cmdl_rconlua = 1;
    } else if (w == u"inbb") {
        set_inbb = 1;
    } else if (w == u"update") {
        cmdl_update = 1;
    } else if (w == u"testupdate") {
        cmdl_testupdate = 1;
    } else if (w == u"simulateupdate") {
        cmdl_simulateupdate = 1;
    } else if (w == u"postupdate") {
        // Acts during the scan itself, so it runs again on the second pass and finds nothing left
        // to delete.
        delete_update_folder();
    } else {
        return false;
    }
    return true;
}

// Keep this list in step with apply_value: a word handled only there would go to apply_switch and
// be ignored.
bool takes_value(const String& w) {
    static const StringView words[] = {u"w",    u"h",        u"sys",  u"map",    u"name", u"pw",  u"password",
                                       u"maxplayers", u"port", u"rcon", u"rconpw", u"join", u"j",   u"path", u"lua"};
    for (StringView v : words)
        if (w == v) return true;
    return false;
}

void apply_value(const String& w, const String& v) {
    if (w == u"w") {
        set_cw = to_int(v);
        set_csize = 1;
    } else if (w == u"h") {
        set_ch = to_int(v);
        set_csize = 1;
    } else if (w == u"sys") {
        set_sysfolder = blanks_for_question_marks(v);
    } else if (w == u"map") {
        cmdl_map = blanks_for_question_marks(v);
    } else if (w == u"name") {
        cmdl_name = blanks_for_question_marks(v);
    } else if (w == u"pw" || w == u"password") {
        cmdl_pw = v;
    } else if (w == u"maxplayers") {
        cmdl_max = v;
    } else if (w == u"port") {
        cmdl_port = v;
    } else if (w == u"rcon" || w == u"rconpw") {
        cmdl_rcon = v;
    } else if (w == u"join" || w == u"j") {
        cmdl_join = v;
    } else if (w == u"path") {
        // The counter rises only when a scan ends, so several -path options in the first scan are
        // applied one after another.
        if (cmdl_scans == 0) change_dir(blanks_for_question_marks(v));
    } else if (w == u"lua") {
        cmdl_lua = blanks_for_question_marks(v);
    }
}

}  // namespace

void commandline_scan(const std::vector<String>& args) {
    // These four restart from defaults, so a repeated scan depends only on its arguments; the
    // cmdl_ values are not cleared.
    set_win = 1;
    set_bit = 24;
    set_dx = 0;
    set_silent = 0;
    size_t n = args.size();
    size_t i = 1;
    while (i < n) {
        const String& a = args[i];
        if (!a.empty() && a[0] == u'-') {
            ++i;
            String w = a.substr(1);
            if (takes_value(w)) {
                if (i >= n) break;
                apply_value(w, args[i]);
            } else {
                // The result is dropped: an unknown option is passed over without a message.
                apply_switch(w);
            }
        } else {
            ++i;
            if (starts_with(lower(a), kJoinPrefix)) {
                // Cut from the original argument, so the address keeps its case. One closing slash
                // goes too: host:5000/ is stored as host:5000.
                String address = a.substr(kJoinPrefix.size());
                if (!address.empty() && address.back() == u'/') address.pop_back();
                cmdl_join = address;
            }
        }
    }
    ++cmdl_scans;
}

void commandline() {
    std::vector<String> args;
    // A null argument becomes an empty string, which keeps the positions aligned and which the
    // scan skips.
    for (int i = 0; i < app_argc; ++i) args.push_back(from_utf8_or_latin1(app_argv[i] ? app_argv[i] : ""));
    commandline_scan(args);
}

void commandline_postload() {
    cmdl_action = 0;
    if (!cmdl_map.empty()) cmdl_action = 2;
    // When joining, the password is meant for the remote server, so the own server's password
    // stays untouched.
    if (cmdl_join.empty() && !cmdl_pw.empty()) {
        set_sv_password[0] = mid(cmdl_pw, 0, 255);
        cmdl_action = 2;
    }
    if (!cmdl_name.empty()) {
        set_sv_name[0] = mid(cmdl_name, 0, 30);
        cmdl_action = 2;
    }
    if (commandline_sets_maxplayers()) {
        set_sv_maxplayers[0] = to_int(cmdl_max);
        cmdl_action = 2;
    }
    if (commandline_sets_port()) {
        set_sv_port[0] = to_int(cmdl_port);
        cmdl_action = 2;
    }
    if (commandline_sets_rcon()) {
        set_sv_rcon[0] = mid(cmdl_rcon, 0, 30);
        cmdl_action = 2;
    }
    if (!cmdl_lua.empty()) {
        set_sv_luaserver = mid(cmdl_lua, 0, 300);
        cmdl_action = 2;
    }
    // Comes last so that joining wins: -map with -join gives 2 first, then 1. Server settings
    // copied above stay changed.
    if (!cmdl_join.empty()) cmdl_action = 1;
}

void commandline_postload_action() {
    if (cmdl_action == 1) {
        e_server_pw = cmdl_pw;
        game_net_serverdata(cmdl_join);
        game_join(5);
    } else if (cmdl_action == 2) {
        if (!cmdl_map.empty()) set_sv_map[0] = cmdl_map;
        // The cycle is asked only when neither the command line nor the configuration names a map.
        if (set_sv_map[0].empty()) set_sv_map[0] = map_getfromcycle();
        // Only a map that started goes into the configuration: a mistyped or
        // damaged name would otherwise replace the operator's map for good.
        game_start_server();
        if (e_state_set == 2) menu_changeserveroptionsmap();
    }
}

}  // namespace zk
