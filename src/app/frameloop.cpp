// The frame loop's two ends: `getinput` starts a frame (clock, period flags,
// timers, time hooks), `endinput` ends it (network step, counters, the frame
// limiter's wait on the game socket, the minute's statistics, frame factor).
#include "app/frameloop.h"

#include <cmath>

#include "client/gui/gui.h"
#include "client/gui/hud.h"
#include "client/gui/input.h"
#include "client/gui/keys.h"
#include "client/gui/lighting.h"
#include "client/menus/menus.h"
#include "console/con.h"
#include "core/clock.h"
#include "core/frameclock.h"
#include "core/helpers.h"
#include "core/media.h"
#include "core/state.h"
#include "game/game.h"
#include "game/player.h"
#include "game/stats_files.h"
#include "lua/hooks.h"
#include "net/floodguard.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/voice.h"

namespace zk {

// A period timer fires when |ms - stamp| in wrapping arithmetic reaches its period.
static int fire(const std::shared_ptr<Ttimer>& t, int32_t period) {
    int64_t d = std::abs(static_cast<int64_t>(t->elapsed()));
    if (d >= period) {
        t->reset(0);
        return 1;
    }
    return 0;
}

void getinput() {
    fpsframe = 0;
    if (fpstime > 1.0f) {
        fpstime = std::fmod(fpstime, 1.0f);
        fpsframe = 1;
    }
    Check4by3();
    ms_old = ms;
    ms = MilliSecs();
    if (e_server == 1 && ms_old > 0) {
        UpdateServerFps(ms_difference(ms, ms_old));
        e_server_fps = GetServerFps();
        UpdateServerTicks(e_server_fps);
        e_server_ticks = GetServerMinTicks();
    }
    Ttimer::update();
    // The client's HUD text size follows its settings.
    UpdateHudFont();
    if (static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(DownloadSpeedTime)) > 999) {
        DownloadSpeed = CONST_DOWNLOAD - DownloadOld;
        if (e_server == 1) e_server_traffic_down = DownloadSpeed;
        DownloadOld = CONST_DOWNLOAD;
        DownloadSpeedTime = ms;
    }
    if (static_cast<int32_t>(static_cast<uint32_t>(ms) - static_cast<uint32_t>(UploadSpeedTime)) > 999) {
        UploadSpeed = CONST_UPLOAD - UploadOld;
        if (e_server == 1) e_server_traffic_up = UploadSpeed;
        UploadOld = CONST_UPLOAD;
        UploadSpeedTime = ms;
    }
    sec_over = fire(sec, 1000);
    if (sec_over) {
        ++sec_counter;
        Tudp_ignore_update(1);
    }
    minute_over = fire(minute, 60000);
    t50_over = fire(t50, 50);
    t100_over = fire(t100, 100);
    // The actions of the last frame's keys and key words end with it.
    Tbind::cleardowns();
    // The controller shell reports no controller in this build: the poll
    // finds none and the apply step returns at once.
    gamepad_poll();
    gamepad_apply();
    gui_input();
    menu_join_update();
    if (e_server == 1 && (e_state_set == 1 || e_state_set == 2))
        lua_time_hooks(t100_over, sec_over, minute_over, fpsframe, fpsfac * 20.0f / 1000.0f);
    e_soundsPlayedThisFrame = 0;
}


// The network step: the game's in run states 1..3, the menu's in 0 and 4.
static void net_step(int flag) {
    if (!udp_is_open()) return;
    if (e_state_set >= 1 && e_state_set <= 3) game_net(flag);
    else if (e_state_set == 0 || e_state_set == 4) menu_net(flag);
}

static void minute_statistics() {
    if (set_stats == 1 && e_state_set == 2 && e_server == 1) {
        int m = to_int(mid(CurrentTime(), 3, 2));
        if (m >= 0 && m <= 59 && stats_players.valid(m)) stats_players[m] = static_cast<int>(Tpl::list.size());
        auto day = Tstats_general::getstats();
        day->up += traffic_up_min;
        day->down += traffic_down_min;
        if (++stats_savecounter >= set_stats_update) {
            stats_savecounter = 0;
            int sum = 0;
            for (int v : stats_players) sum += v;
            day->players = static_cast<uint8_t>((sum + 59) / 60);
            stats_save_behind();
        }
    }
    traffic_up_min = 0;
    traffic_down_min = 0;
}

void endinput() {
    if (sec_over) TSimpleProt::UpdateSec();
    // The own account's step (once a second, in and out of a game): the
    // login repeats until the master answers, a logged-in account keeps
    // itself alive. Its message goes out with this frame's network step.
    korb_user();
    timer_network->Begin();
    net_step(1);
    timer_network->Stop();
    TVoiceChatSendPacket_UpdateAll();
    // The client's countdowns: the HUD's context menu and the warning that
    // this machine's light engine cannot play a server that forces light.
    Thud_contextmenu::openedTimer = static_cast<int>(static_cast<float>(Thud_contextmenu::openedTimer) - fpsfac);
    if (light_engine_unsupported_warning > 0) light_engine_unsupported_warning -= fpsfac * 20.0f;
    if (in_makeshot == 1) {
        screenshot();
        in_makeshot = 0;
    }
    timer_render->Begin();
    timer_render->Stop();

    // Frame limiter: hold the frame to at least 1000/65 ms. The wait sleeps
    // on the game socket until the frame's end; a datagram that comes meanwhile
    // wakes it and goes through the network step at once, as it would at the
    // frame's end.
    timer_waitForRender->Begin();
    const float min_frame = 1000.0f / 65.0f;
    // The first whole millisecond that is not short of the minimum frame.
    const int frame_end = static_cast<int>(std::ceil(min_frame));
    int32_t waited = 0;
    int32_t e = ms_difference(MilliSecs(), ms);
    if (static_cast<float>(e) > min_frame) {
        e = ms_difference(MilliSecs(), ms);
        fpslag[0] += std::max(0, e - 1);
    } else {
        const int32_t wait_start = e;
        // At most as many network steps as the frame has milliseconds: a
        // flood of datagrams gets no more of a frame than before, and once
        // they are used up the rest of the frame is slept away.
        int steps = 0;
        for (;;) {
            e = ms_difference(MilliSecs(), ms);
            if (!(static_cast<float>(e) < min_frame)) break;
            bool follow_up = false;
            if (steps < frame_end) {
                const int64_t heard = udp_down;
                net_step(0);
                ++steps;
                // What that step received may have asked for answers, which
                // the next step sends: it follows at once, not after a wait.
                follow_up = udp_down != heard;
            }
            if (!follow_up) platform_clock().wait_socket((steps < frame_end && udp) ? udp->fd() : -1, frame_end - e);
            if (ms_difference(MilliSecs(), ms) < 0) break;  // the clock went backwards
        }
        waited = std::max(0, ms_difference(MilliSecs(), ms) - wait_start);
    }
    timer_waitForRender->Stop();

    ++fpsf;
    ++fpsc;
    if (fpst->elapsed() > 999) {
        fpst->reset(0);
        fps = fpsf;
        fpsf = 0;
        fpslag[1] = fpslag[0];
        fpslag[0] = 0;
        buffer = waited;
        traffic_down = udp_down;
        traffic_up = udp_up;
        traffic_down_min += traffic_down;
        traffic_up_min += traffic_up;
        CONST_DOWNLOAD += traffic_down;
        CONST_UPLOAD += traffic_up;
        udp_down = 0;
        udp_up = 0;
    }
    if (minute_over) minute_statistics();
    stats_files_poll();
    fpsfac = static_cast<float>(ms_difference(MilliSecs(), ms)) / 20.0f;
    if (fpsfac > 10.0f) fpsfac = 10.0f;
    fpstime += fpsfac;
}

}  // namespace zk
