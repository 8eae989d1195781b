#include "app/startup.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <string>

#include "app/commandline.h"
#include "app/frameloop.h"
#include "client/gui/gui.h"
#include "client/gui/keys.h"
#include "client/gui/hud.h"
#include "client/gui/lighting.h"
#include "client/gui/lightning.h"
#include "client/gui/radar.h"
#include "client/menus/menus.h"
#include "console/con.h"
#include "console/options.h"
#include "console/parse.h"
#include "console/settings.h"
#include "core/clock.h"
#include "core/constants.h"
#include "core/declared_media.h"
#include "core/files.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/mods.h"
#include "core/package.h"
#include "core/program.h"
#include "core/random.h"
#include "core/commandline.h"
#include "core/language.h"
#include "lua/bots.h"
#include "lua/lua_http.h"
#include "net/game_socket.h"
#include "net/korb.h"
#include "net/server_start.h"
#include "net/smartsocket.h"
#include "net/udp/udp.h"
#include "core/state.h"
#include "game/game.h"
#include "game/stats_files.h"
#include "lua/bind.h"
#include "lua/hooks.h"
#include "net/net.h"
#include "net/server_start.h"
#include "lua/lua_host.h"
#include "objects/weapons.h"
#include "physics/world/smartphysics.h"
#include "world/mapcycle.h"
#include "world/player.h"
#include "world/world.h"

namespace zk {

namespace {

String console_text(std::string line, bool had_break) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (had_break && !line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return from_utf8_or_latin1(line);
}

// What a joining client's standard input has delivered beyond its last whole
// line, and whether the input has ended.
std::string g_console_pending;
bool g_console_closed = false;

}  // namespace

void console_or_socket_wait(int socket_fd, int ms_max) {
    pollfd p[2] = {{g_console_closed ? -1 : STDIN_FILENO, POLLIN, 0}, {socket_fd, POLLIN, 0}};
    ::poll(p, 2, ms_max);
}

bool poll_console_line(String& out) {
    for (;;) {
        const auto nl = g_console_pending.find('\n');
        if (nl != std::string::npos) {
            out = console_text(g_console_pending.substr(0, nl), true);
            g_console_pending.erase(0, nl + 1);
            return true;
        }
        if (g_console_closed) {
            if (g_console_pending.empty()) return false;
            out = console_text(std::move(g_console_pending), false);
            g_console_pending.clear();
            return true;
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return false;
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
        if (n <= 0) g_console_closed = true;
        else g_console_pending.append(buf, static_cast<size_t>(n));
    }
}

namespace {

// Set by SIGINT, SIGTERM and SIGHUP; the frame loop then ends the program as
// `quit` does.
volatile std::sig_atomic_t g_stop_signal = 0;
// Which of them came first.
volatile std::sig_atomic_t g_stop_signo = SIGTERM;

// Ends the process at once by that signal, as if it had no handler.
[[noreturn]] void stop_now(int sig) {
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// The main thread did not end the program in time: it is busy in a long load
// or a script that does not return, and nothing else would stop it.
void on_stop_overdue(int) { stop_now(g_stop_signo); }

// A second stop signal ends the process at once; the first one gives the frame
// loop a little time to end it in order, then the alarm ends it anyway.
// Standard input becomes the empty device as well: a signal that lands just
// before the idle console's blocking read would otherwise leave that read
// waiting for a line that never comes; now it ends at once.
void on_stop_signal(int sig) {
    if (g_stop_signal) stop_now(sig);
    g_stop_signal = 1;
    g_stop_signo = sig;
    ::alarm(constants::kStopGraceSeconds);
    const int saved = errno;
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd >= 0) {
        ::dup2(null_fd, STDIN_FILENO);
        ::close(null_fd);
    }
    errno = saved;
}

void install_stop_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_stop_signal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait for standard input returns, so the signal is
    // seen at once also while no game runs.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A closed terminal or a dropped remote login stops the program in the
    // same order, so that a client's place or a server's players are freed
    // at once. Started to outlive its terminal (nohup), it keeps ignoring it.
    struct sigaction hup {};
    if (sigaction(SIGHUP, nullptr, &hup) == 0 && hup.sa_handler != SIG_IGN) sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = on_stop_overdue;
    sigaction(SIGALRM, &sa, nullptr);
}

}  // namespace

void program_quit(int status) {
    if (e_state_set == 1 || e_state_set == 2) {
        // A server leaves its game with every player; a client leaves with
        // its own player, so that the server frees the place at once.
        game_leave(e_server == 1 ? 0 : player_self(), e_server == 1 ? 4 : 0, 1, String());
        // The others hear of it now rather than by their own time-out.
        game_leave_deliver();
    } else if (menu_join_cancel()) {
        game_leave_deliver();
    }
    // A listed server leaves the public list before the process ends.
    korb_server_remove_now();
    // Statistics files still being written behind the game are finished.
    stats_files_wait();
    // The end-of-program handler does not run, but lines still buffered for
    // the log file must not be lost.
    con_closelog();
    std::fflush(nullptr);
    std::_Exit(status);
}

void dedicated_welcome() {
    const String bar(55, u'#');
    con(bar);
    con(u"Game Version: " + String(constants::kVersion) + u" p1");
    con(u"Server Build for " + String(constants::kVersion) + u" p1: 1.0");
    con(u"System Time: " + CurrentDate() + u" - " + CurrentTime());
    con(u"Operating System: GNU/Linux");
    con(bar);
    if (file_type(set_sysfolder) != FILETYPE_DIR || file_type(u"maps") != FILETYPE_DIR) {
        con(u"");
        con(u"!!!!!!!!!! CRITICAL ERROR: MISSING DATA !!!!!!!!!!");
        con(u"PUT THE DEDICATED SERVER INTO A FOLDER WITH ALL REQUIRED Zentrik FILES!");
        con(u"PLEASE READ THE INCLUDED README FOR DETAILS!");
        con(u"");
    }
}

void saveversion() {
    String path = set_sysfolder + u"\\core\\version.cfg";
    if (auto f = FileStream::open_read(path)) {
        String first = f->read_line();
        f->close();
        if (first == constants::kVersion) return;
    }
    auto f = FileStream::open_write(path);
    if (!f) return;
    f->write_line(constants::kVersion);
}

void LoadInternalGameResources() {
    // The server loads no images; what lasts is that the built-in entries
    // are taken out of the imported packages (a missing one ends the program).
    static const char16_t* const kEntries[] = {
        u"gfx_toning.png",     u"gfx_light.png",      u"gfx_flashlight.png", u"gfx_penumbra.png",
        u"gfx_roommap.png",    u"gfx_roommap_invert.png", u"gfx_stream.png", u"gfx_blur.png",
        u"gfx_shadowmap.png",  u"gfx_oclussionmap.png", u"minimap_player.png", u"minimap_arrow.png",
        u"hud_radar_mask.png", u"line.png",           u"circle8px.png",      u"circle16px.png",
        u"circle32px.png",     u"circle64px.png",     u"circle128px.png",    u"circle256px.png",
        u"circle512px.png"};
    for (const char16_t* name : kEntries) TPackage::LoadFile(name);
}

void dedicated_loadmap() {
    if (e_state_set != 0) return;
    if (cmdl_prompt) {
        // Commands now come by remote control, which needs the game socket
        // even when the online network did not open it (offline mode).
        if (!udp_is_open()) game_net_ini(set_sv_port[0]);
        stdout_line(u"Dedicated server is ready. Execute your commands via RCon!");
        return;
    }
    if (file_type(u"maps/" + set_sv_map[0] + u".map") == FILETYPE_FILE) game_start_server();
    if (e_state_set == 2) return;
    stdout_line(u"Trying to load map from mapcycle...");
    // The cycle file is otherwise read only inside a successful server start,
    // so read it here for the fallback to find a map.
    map_loadcycle();
    set_sv_map[0] = map_getfromcycle();
    if (!set_sv_map[0].empty()) {
        game_start_server();
        // The cycle's map replaces a configured map that could not start, but
        // not the configured one when only a command-line name failed.
        if (e_state_set == 2 && cmdl_map.empty()) menu_changeserveroptionsmap();
    }
    if (e_state_set == 2) return;
    // As with the prompt: the ready line sends the operator to remote
    // control, which needs the socket no server start has opened.
    if (!udp_is_open()) game_net_ini(set_sv_port[0]);
    stdout_line(u"No map loaded! Check your configuration!");
    stdout_line(u"Dedicated server is ready. Execute your commands via RCon!");
}

void dedicated_menu() {
    String line;
    // A joining client has timers and the network to run every frame, so it
    // takes only the lines that have already arrived.
    if (cmdl_action == 1) {
        while (poll_console_line(line)) parse(line);
        return;
    }
    // Without a game, commands come from the console or by remote control,
    // whichever is first. Blocking on the console alone would leave a remote
    // command unserved until the next typed line, although the ready line
    // points the operator to remote control; so the wait takes both, for at
    // most the rest of the frame, and the frame's network step serves the
    // socket. One line a frame, as a blocking read gave.
    if (!poll_console_line(line)) {
        const int32_t left = static_cast<int32_t>(std::ceil(1000.0f / 65.0f)) - ms_difference(MilliSecs(), ms);
        if (left > 0) console_or_socket_wait(udp_is_open() && udp ? udp->fd() : -1, left);
        if (!poll_console_line(line)) return;
    }
    parse(line);
}

void shutdown() {
    if (e_server == 1) {
        game_leave(0, 4, 1, String());
        korb_server_remove_now();
    }
    lua_shutdown_hook();
    lua_close();
    con(u"!!! Dedicated Server Shutdown !!!");
    con_closelog();
}

void startup(int argc, char** argv) {
    app_argc = argc;
    app_argv = argv;
    install_stop_signals();
    // 1-2: libraries and globals are ready; remember the start time.
    millisecs_start = platform_clock().millisecs();
    // 3: stopwatches, tables of fixed size, the empty language table.
    frameclock_create_stopwatches();
    // 4-5: first command-line pass (system and working folder), language.
    commandline();
    language_load(u"EN-English");
    // 6: remaining globals, the frame-clock timers, game timers, settings.
    ms = MilliSecs();
    frameclock_create_timers();
    stats_players.resize(60);
    map_tables_create();
    media_declare();
    for (auto* t : {&game_mapstart, &game_roundstart, &game_bombtimer, &game_bombsubtimer, &game_roundend,
                    &e_leavetimer, &e_changemaptimer})
        *t = Ttimer::set(0);
    // 7-8: second command-line pass; seed the random generator.
    commandline();
    SeedRnd(static_cast<uint32_t>(MilliSecs()));
    // 9-11: version file and the built-in data packages.
    saveversion();
    TPackage::LoadPackages();
    // 12-15: media extensions, weapon arrays, built-in resources, weapon
    // table, mods.
    media_create_exts();
    weapons_create_arrays();
    LoadInternalGameResources();
    LoadInternalMenuResources();
    weapons_setup();
    // A mod reload refreshes the declared pictures and sounds.
    TModLoader::reloadMedia = media_reload;
    TModLoader::ReloadMods(1);
    // 16: key names, options, game modes, console window, world tables,
    // buildings, menus, bot skills, controller and hook tables.
    keynames_setup();
    options_setup();
    gmode_setup();
    console_setup();
    // The client's light pool starts empty; the camera follow's limits.
    Tp_lightpool::pool.clear();
    Tmap_scroll::maxDelta = 32;
    Tmap_scroll::smoothScrollFactor = 0.3f;
    lightning_setup();
    Thud_msg::instance = std::make_shared<Thud_msg>();
    world_tables_setup();
    do_setup();
    menu_setup();
    bot_tables_setup();
    gamepad_setup();
    hooks_setup();
    // 17-18: no script state yet; HUD menus and physics.
    lua_reset();
    hud_menu_setup();
    SmartPhysics::Initialize();
    // 19-23: banner, bot names, options, configuration scripts, command-line
    // values, online network.
    p_boot = 1;
    dedicated_welcome();
    bot_loadnames();
    menu_loadoptions();
    parse_file(set_sysfolder + u"\\server.cfg");
    parse_file(set_sysfolder + u"\\autoexec.cfg");
    commandline_postload();
    korb_ini();
    // 24-25: start-up action, then the first map.
    if (cmdl_action == 1) {
        e_server_pw = cmdl_pw;
        game_net_serverdata(cmdl_join);
        game_join(5);
    } else if (cmdl_action == 2) {
        game_net_port_required = true;
        commandline_postload_action();
    }
    // A process started to join a server is that server's client: hosting
    // a map of its own would take the game socket's state out of the join.
    if (cmdl_action != 1) {
        game_net_port_required = !cmdl_prompt || cmdl_action == 2;
        dedicated_loadmap();
    }
    game_net_port_required = false;
    p_boot = 0;
}

bool run_guarded(bool (*work)()) {
    try {
        return work();
    } catch (const std::exception& e) {
        con(u"FATAL ERROR: " + latin1(e.what()));
    } catch (...) {
        con(u"FATAL ERROR: Unknown error");
    }
    return true;
}

static bool frame_work() {
    if (g_stop_signal) program_quit();
    // A client started with -join has no menu to go back to: once its game
    // has ended for good (the reason is on the console), so does the process.
    if (cmdl_action == 1 && e_client_game_ended == 1) program_quit(constants::kClientGameEndedExitStatus);
    getinput();
    lua_http_UpdateAll();
    TSmartSocket_UpdateAll();
    lua_bind_UpdateAll();
    if (e_state_set == 0) {
        dedicated_menu();
    } else if (e_state_set >= 1 && e_state_set <= 3) {
        physics_update();
        game();
    } else {
        return false;
    }
    endinput();
    return true;
}

bool frame() { return run_guarded(frame_work); }

int zk_main(int argc, char** argv) {
    startup(argc, argv);
    while (frame()) {
    }
    std::atexit([] { shutdown(); });
    return 0;
}

}  // namespace zk
